# rolvi_build_levels(TARGET LEVELC <levelc> SOURCES <dir> LEGEND <file> TILESET <file> LEVELS_DIR <dir>)
#
# Makes TARGET (built by default) build the game's level files from the level
# sources in SOURCES: SOURCES/single/NAME.lvl becomes NAME.map, and the sources
# of SOURCES/campaign/NAME/, in the order of their file names, become levels
# 1_MAP, 2_MAP, ... of the campaign NAME.fmp. levelc and pack_campaign.cmake
# write them into this build folder (staged_levels/); the target then installs
# them into LEVELS_DIR with install_levels.cmake, which never overwrites nor
# removes a file there that the build did not write or that changed since.
#
# LEVELC is the levelc target or the path of a levelc program.

find_program(ROLVI_DAT_PROGRAM dat REQUIRED)
set(ROLVI_INSTALL_LEVELS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_levels.cmake)
set(ROLVI_PACK_CAMPAIGN_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/pack_campaign.cmake)

# With the arguments of the rolvi_build_levels call it is called from.
function(_rolvi_compile_level source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${arg_LEVELC} --legend ${arg_LEGEND} --tileset ${arg_TILESET} ${source} ${output}
    DEPENDS ${arg_LEVELC} ${source} ${arg_LEGEND} ${arg_TILESET}
    COMMENT "Building level ${output}"
    VERBATIM)
endfunction()

function(rolvi_build_levels target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LEVELC;SOURCES;LEGEND;TILESET;LEVELS_DIR" "")
  set(staging ${CMAKE_CURRENT_BINARY_DIR}/staged_levels)
  file(MAKE_DIRECTORY ${staging})
  set(outputs)

  file(GLOB single_sources CONFIGURE_DEPENDS ${arg_SOURCES}/single/*.lvl)
  foreach(source ${single_sources})
    get_filename_component(stem ${source} NAME_WE)
    _rolvi_compile_level(${source} ${staging}/${stem}.map)
    list(APPEND outputs ${staging}/${stem}.map)
  endforeach()

  file(GLOB campaign_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${arg_SOURCES}/campaign/*)
  foreach(dir ${campaign_dirs})
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    get_filename_component(campaign ${dir} NAME)
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.lvl)
    list(SORT sources)
    set(work_dir ${CMAKE_CURRENT_BINARY_DIR}/campaign_${campaign})
    file(MAKE_DIRECTORY ${work_dir})
    set(level_files)
    set(level_names)
    set(number 0)
    foreach(source ${sources})
      math(EXPR number "${number} + 1")
      _rolvi_compile_level(${source} ${work_dir}/${number}.map)
      list(APPEND level_files ${work_dir}/${number}.map)
      list(APPEND level_names ${number}.map)
    endforeach()
    set(output ${staging}/${campaign}.fmp)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DDAT=${ROLVI_DAT_PROGRAM} -DOUTPUT=${output} "-DLEVELS=${level_names}"
              -DWORK_DIR=${work_dir} -P ${ROLVI_PACK_CAMPAIGN_SCRIPT}
      DEPENDS ${level_files} ${ROLVI_PACK_CAMPAIGN_SCRIPT}
      COMMENT "Packing campaign ${output}"
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()

  set(names)
  foreach(output ${outputs})
    get_filename_component(name ${output} NAME)
    list(APPEND names ${name})
  endforeach()
  # Runs at every build, so that a level file a player deleted comes back.
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -DSTAGING=${staging} -DLEVELS_DIR=${arg_LEVELS_DIR} "-DLEVELS=${names}"
            -DMANIFEST=${CMAKE_CURRENT_BINARY_DIR}/built_levels.txt -P ${ROLVI_INSTALL_LEVELS_SCRIPT}
    DEPENDS ${outputs}
    VERBATIM)
  # The levels as built, for the tests that prove they can be won: the game's
  # folder may hold a player's edit instead.
  set_target_properties(${target} PROPERTIES STAGED_LEVELS_DIR ${staging})
endfunction()
