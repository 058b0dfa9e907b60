# Packs one datafile from the listing that rolvi_datagen wrote.
# Each line: kind;file;name dat gives it;name the game looks up.
# -s1 strips the grabber's DATE and ORIG properties, so the same sources
# always give the same bytes; -c2 compresses the whole file.
file(REMOVE ${OUTPUT})
file(STRINGS ${LIST} entries)
foreach(entry ${entries})
  list(GET entry 0 kind)
  list(GET entry 1 source)
  list(GET entry 2 grabbed)
  list(GET entry 3 name)
  execute_process(COMMAND ${DAT} -s1 -c2 ${OUTPUT} -a ${SOURCES}/${source} -t ${kind}
                  RESULT_VARIABLE failed OUTPUT_QUIET)
  if(failed)
    message(FATAL_ERROR "dat could not add ${source} to ${OUTPUT}")
  endif()
  if(NOT grabbed STREQUAL name)
    execute_process(COMMAND ${DAT} -s1 -c2 ${OUTPUT} ${grabbed} NAME=${name}
                    RESULT_VARIABLE failed OUTPUT_QUIET)
    if(failed)
      message(FATAL_ERROR "dat could not name ${grabbed} ${name} in ${OUTPUT}")
    endif()
  endif()
endforeach()
