# cmake -DOUT=msi -DSTAGE=dir -DPROGRAMS="a.exe;b.exe" -DSOURCE=dir -DICON=ico
#       -DVERSION=x.y.z -DWIXL=wixl -P windows-msi.cmake
# Gathers the programs, the documents and the icon in STAGE and builds the
# installer OUT from data/ahk-pitfalls.wxs with wixl, which takes only
# paths relative to where it runs.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/docs)
foreach(program ${PROGRAMS})
  file(COPY ${program} DESTINATION ${STAGE})
endforeach()
file(COPY ${SOURCE}/README.md ${SOURCE}/LICENSE DESTINATION ${STAGE})
file(COPY ${SOURCE}/docs/rules.md ${SOURCE}/docs/editors.md ${SOURCE}/docs/ci.md ${SOURCE}/docs/configuration.md
     DESTINATION ${STAGE}/docs)
file(COPY ${ICON} DESTINATION ${STAGE})
get_filename_component(icon ${ICON} NAME)
get_filename_component(outDir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${outDir})
file(REMOVE ${OUT})
execute_process(COMMAND ${WIXL} -a x64 -D Version=${VERSION} -D Bin=. -D Source=. -D Icon=${icon}
                        -o ${OUT} ${SOURCE}/data/ahk-pitfalls.wxs
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed OR NOT EXISTS ${OUT})
  message(FATAL_ERROR "wixl could not write ${OUT}")
endif()
