# Installs the level files that the build made in STAGING into the game's
# levels folder LEVELS_DIR, where players keep levels of their own and may
# edit the shipped ones. MANIFEST records the hash of what the build last
# wrote there, for each level file. A level file is written only where there
# is none yet or where it still holds what the build last wrote, and a level
# that no source builds any more is removed only while it still holds that;
# any other file is left as it is, with a warning that names it.
# Called with -DSTAGING=... -DLEVELS_DIR=... "-DLEVELS=a.map;b.fmp;..." -DMANIFEST=...
cmake_minimum_required(VERSION 3.25)

set(written_names)
set(written_hashes)
if(EXISTS ${MANIFEST})
  file(STRINGS ${MANIFEST} manifest_lines)
  foreach(line IN LISTS manifest_lines)
    if(line MATCHES "^([0-9a-f]+) (.+)$")
      list(APPEND written_hashes ${CMAKE_MATCH_1})
      list(APPEND written_names ${CMAKE_MATCH_2})
    endif()
  endforeach()
endif()

# The hash of what the build last wrote as `name`, or "" when it wrote none.
function(last_written name out)
  list(FIND written_names ${name} index)
  set(hash "")
  if(index GREATER_EQUAL 0)
    list(GET written_hashes ${index} hash)
  endif()
  set(${out} "${hash}" PARENT_SCOPE)
endfunction()

# The hash of the file, or "" when there is no plain file.
function(hash_of file out)
  set(hash "")
  if(EXISTS ${file} AND NOT IS_DIRECTORY ${file})
    file(SHA256 ${file} hash)
  endif()
  set(${out} "${hash}" PARENT_SCOPE)
endfunction()

# Whole or not at all, even when the build is stopped halfway.
function(install_level name)
  set(partial ${LEVELS_DIR}/.${name}.installing)
  file(COPY_FILE ${STAGING}/${name} ${partial})
  file(RENAME ${partial} ${LEVELS_DIR}/${name})
endfunction()

set(manifest "")
foreach(name IN LISTS LEVELS)
  set(file ${LEVELS_DIR}/${name})
  file(SHA256 ${STAGING}/${name} built)
  last_written(${name} last)
  hash_of(${file} found)
  if(NOT EXISTS ${file} AND NOT IS_SYMLINK ${file})
    install_level(${name})
  elseif(NOT "${found}" STREQUAL "${built}")
    if("${found}" STREQUAL "" OR NOT "${found}" STREQUAL "${last}")
      if("${last}" STREQUAL "")
        set(why "the build did not write it")
      else()
        set(why "it was changed since the build wrote it")
      endif()
      message(NOTICE "Warning: ${file} is left as it is and the level built from the source of that name "
        "is not installed: ${why}. To get the level the build makes, move the file away or rename it, and "
        "build again.")
      if(NOT "${last}" STREQUAL "")
        string(APPEND manifest "${last} ${name}\n")
      endif()
      continue()
    endif()
    install_level(${name})
  endif()
  string(APPEND manifest "${built} ${name}\n")
endforeach()

foreach(name IN LISTS written_names)
  if(name IN_LIST LEVELS)
    continue()
  endif()
  set(file ${LEVELS_DIR}/${name})
  last_written(${name} last)
  hash_of(${file} found)
  if("${found}" STREQUAL "${last}")
    file(REMOVE ${file})
  elseif(NOT "${found}" STREQUAL "")
    message(NOTICE "Warning: ${file} is kept although no source builds it any more: it was changed since the "
      "build wrote it. Delete it if you no longer want it.")
  endif()
endforeach()

file(WRITE ${MANIFEST} "${manifest}")
