# cmake -DOUT=zip -DSTAGE=dir -DPROGRAMS="a.exe;b.exe" -DSOURCE=dir -P windows-zip.cmake
# Gathers the Windows programs and the documents in STAGE and writes them to
# the zip OUT with CMake's own archive writer.
get_filename_component(name ${OUT} NAME_WLE)
set(top ${STAGE}/${name})
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${top}/docs)
foreach(program ${PROGRAMS})
  file(COPY ${program} DESTINATION ${top})
endforeach()
file(COPY ${SOURCE}/README.md ${SOURCE}/LICENSE DESTINATION ${top})
file(COPY ${SOURCE}/docs/rules.md ${SOURCE}/docs/editors.md ${SOURCE}/docs/ci.md ${SOURCE}/docs/configuration.md
     DESTINATION ${top}/docs)
get_filename_component(outDir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${outDir})
file(REMOVE ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT} --format=zip ${name}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not write ${OUT}")
endif()
