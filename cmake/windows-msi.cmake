# cmake -DOUT=msi -DSTAGE=dir -DPROGRAMS="a.exe;b.exe" -DSOURCE=dir -DICON=ico
#       -DVERSION=x.y.z -DWIXL=wixl -P windows-msi.cmake
# Stages the programs and the documents as the zip has them, and the icon,
# in STAGE, and builds the installer OUT from data/ahk-pitfalls.wxs with
# wixl, which takes only paths relative to where it runs. Without the
# window among the programs, the installer carries the command line alone.
include(${CMAKE_CURRENT_LIST_DIR}/windows-stage.cmake)
set(AHK_RULES_H ${SOURCE}/checker/rules.h)
include(${CMAKE_CURRENT_LIST_DIR}/rule_count.cmake)
ahk_stage_windows(${STAGE} "${PROGRAMS}" ${SOURCE})
file(COPY ${ICON} DESTINATION ${STAGE})
get_filename_component(icon ${ICON} NAME)
set(window no)
foreach(program ${PROGRAMS})
  get_filename_component(name ${program} NAME)
  if(name STREQUAL "ahk-pitfalls.exe")
    set(window yes)
  endif()
endforeach()
get_filename_component(outDir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${outDir})
file(REMOVE ${OUT})
execute_process(COMMAND ${WIXL} -a x64 -D Version=${VERSION} -D Bin=. -D Source=. -D Icon=${icon} -D Window=${window} -D Rules=${AHK_RULE_COUNT_WORD}
                        -o ${OUT} ${SOURCE}/data/ahk-pitfalls.wxs
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed OR NOT EXISTS ${OUT})
  message(FATAL_ERROR "wixl could not write ${OUT}")
endif()
