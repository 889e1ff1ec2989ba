# The icon is drawn by a small program of the build machine's own, also when
# cross-building: ahk_icon(OUT KIND [SIZE]) makes one file of it.
find_program(AHK_HOST_CXX NAMES g++ c++ REQUIRED)
set(AHK_MAKE_ICON ${CMAKE_BINARY_DIR}/icon/make_icon)
add_custom_command(
  OUTPUT ${AHK_MAKE_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icon
  COMMAND ${AHK_HOST_CXX} -std=c++20 -O2 ${PROJECT_SOURCE_DIR}/icon/make_icon.cpp -o ${AHK_MAKE_ICON}
  DEPENDS ${PROJECT_SOURCE_DIR}/icon/make_icon.cpp
  COMMENT "Building the icon's drawing program")
add_custom_target(ahk_make_icon DEPENDS ${AHK_MAKE_ICON})

function(ahk_icon out kind)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${AHK_MAKE_ICON} ${kind} ${ARGN} ${out}
    # The target orders the build across folders; the source redraws.
    DEPENDS ahk_make_icon ${PROJECT_SOURCE_DIR}/icon/make_icon.cpp
    COMMENT "Drawing ${out}")
endfunction()
