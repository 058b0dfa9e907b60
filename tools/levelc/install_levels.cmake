# Installs the level files that the build made in STAGING into the game's
# levels folder LEVELS_DIR, where players keep levels of their own and may
# edit the shipped ones. MANIFEST records the hash of what the build last
# wrote there, for each level file. A level file is written only where there
# is none yet or where it still holds what the build last wrote, and a level
# that no source builds any more is removed only while it still holds that;
# any other file is left as it is, with a warning that names it. A symbolic
# link there is always the player's: the build writes none.
# Called with -DSTAGING=... -DLEVELS_DIR=... "-DLEVELS=a.map;b.fmp;..." -DMANIFEST=...
cmake_minimum_required(VERSION 3.25)

# Scratch files carry a name of this run's own, so that builds running at
# once never write into each other's.
string(RANDOM LENGTH 16 run_id)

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

# The hash of the file; "link" for a symbolic link, which no hash of a level
# the build wrote matches; "" when there is no plain file.
function(hash_of file out)
  set(hash "")
  if(IS_SYMLINK ${file})
    set(hash "link")
  elseif(EXISTS ${file} AND NOT IS_DIRECTORY ${file})
    file(SHA256 ${file} hash)
  endif()
  set(${out} "${hash}" PARENT_SCOPE)
endfunction()

# Why the build leaves `file` as it is, `last` being the hash of what the
# build last wrote there.
function(why_it_is_the_players file last out)
  if(IS_SYMLINK ${file})
    set(why "it is a symbolic link, which the build never writes")
  elseif("${last}" STREQUAL "")
    set(why "the build did not write it")
  else()
    set(why "it was changed since the build wrote it")
  endif()
  set(${out} "${why}" PARENT_SCOPE)
endfunction()

# Both write whole or not at all, even when the build is stopped halfway.
function(replace_whole file content)
  set(partial ${file}.${run_id}.partial)
  file(WRITE ${partial} "${content}")
  file(RENAME ${partial} ${file})
endfunction()

function(install_level name)
  set(partial ${LEVELS_DIR}/.${name}.${run_id}.installing)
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
      why_it_is_the_players(${file} "${last}" why)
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
    why_it_is_the_players(${file} "${last}" why)
    message(NOTICE "Warning: ${file} is kept although no source builds it any more: ${why}. Delete it if you "
      "no longer want it.")
  endif()
endforeach()

replace_whole(${MANIFEST} "${manifest}")
