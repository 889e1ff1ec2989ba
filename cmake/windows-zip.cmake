# cmake -DOUT=zip -DSTAGE=dir -DPROGRAMS="a.exe;b.exe" -DSOURCE=dir -P windows-zip.cmake
# Stages the Windows programs and the documents in STAGE, in a folder named
# as the zip, and writes them to the zip OUT with CMake's own archive writer.
include(${CMAKE_CURRENT_LIST_DIR}/windows-stage.cmake)
get_filename_component(name ${OUT} NAME_WLE)
file(REMOVE_RECURSE ${STAGE})
ahk_stage_windows(${STAGE}/${name} "${PROGRAMS}" ${SOURCE})
get_filename_component(outDir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${outDir})
file(REMOVE ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT} --format=zip ${name}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not write ${OUT}")
endif()
