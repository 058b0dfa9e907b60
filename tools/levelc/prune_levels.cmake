# Removes from the game's levels folder the level files that an earlier build
# wrote and no source builds any more (a level renamed or deleted), so that the
# game lists only shipped ones. Players keep their own levels in that folder
# too: a file is removed only when the manifest of the earlier build lists it
# and it still holds the bytes that build wrote. Then the manifest is written
# anew for the level files of this build.
# Called with -DLEVELS_DIR=... -DKEEP="a.map;b.fmp;..." -DMANIFEST=...
cmake_policy(SET CMP0057 NEW)
if(EXISTS ${MANIFEST})
  file(STRINGS ${MANIFEST} built)
  foreach(line IN LISTS built)
    if(NOT line MATCHES "^([0-9a-f]+) (.+)$")
      continue()
    endif()
    set(hash ${CMAKE_MATCH_1})
    set(name ${CMAKE_MATCH_2})
    set(file ${LEVELS_DIR}/${name})
    if(NOT name IN_LIST KEEP AND EXISTS ${file} AND NOT IS_DIRECTORY ${file})
      file(SHA256 ${file} now)
      if(now STREQUAL hash)
        file(REMOVE ${file})
      endif()
    endif()
  endforeach()
endif()

set(manifest "")
foreach(name IN LISTS KEEP)
  file(SHA256 ${LEVELS_DIR}/${name} hash)
  string(APPEND manifest "${hash} ${name}\n")
endforeach()
file(WRITE ${MANIFEST} "${manifest}")
