# Removes level files from the game's levels folder that no source builds any
# more (a level renamed or deleted), so that the game lists only shipped ones.
# Called with -DLEVELS_DIR=... -DKEEP="a.map;b.fmp;...".
cmake_policy(SET CMP0057 NEW)
file(GLOB present RELATIVE ${LEVELS_DIR} ${LEVELS_DIR}/*.map ${LEVELS_DIR}/*.fmp)
foreach(name ${present})
  if(NOT name IN_LIST KEEP)
    file(REMOVE ${LEVELS_DIR}/${name})
  endif()
endforeach()
