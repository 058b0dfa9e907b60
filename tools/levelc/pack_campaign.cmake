# Packs the level files LEVELS of WORK_DIR, in that order, into the campaign
# OUTPUT with the program DAT: each becomes an object named after its file
# (1.map -> 1_MAP). The campaign is packed afresh under a scratch name of this
# run's own and put in place whole: dat adds to a datafile that is there
# already, so a campaign cut short or holding a level that no source builds
# any more never gets into the new one; a build stopped while it packs leaves
# no cut campaign that the next build would take as up to date; and builds
# running at once never pack into each other's file.
# Called with -DDAT=... -DOUTPUT=... "-DLEVELS=1.map;2.map;..." -DWORK_DIR=...
cmake_minimum_required(VERSION 3.25)

string(RANDOM LENGTH 16 run_id)
set(partial ${OUTPUT}.${run_id}.packing)
# dat writes each object through a temporary file of the library's, in the
# folder TEMP or TMP names (else /tmp); a dat stopped midway leaves it there.
# So it goes into a folder of this run's own beside the campaign.
set(scratch ${OUTPUT}.${run_id}.temp)
file(MAKE_DIRECTORY ${scratch})
set(ENV{TEMP} ${scratch})
set(ENV{TMP} ${scratch})
# -s1 leaves out the file dates so that the same levels pack into the same bytes.
execute_process(COMMAND ${DAT} ${partial} -c0 -s1 -t DATA -a ${LEVELS}
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE result)
file(REMOVE_RECURSE ${scratch})
if(NOT result EQUAL 0)
  file(REMOVE ${partial})
  message(FATAL_ERROR "dat could not pack ${OUTPUT}: ${result}")
endif()
file(RENAME ${partial} ${OUTPUT})
