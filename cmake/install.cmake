# `cmake --install` and the Debian package: the programs, the desktop entry
# with its icon and file type, the man pages and the documents.
include(GNUInstallDirs)

set(AHK_SHARE ${CMAKE_BINARY_DIR}/share)
file(MAKE_DIRECTORY ${AHK_SHARE})
set(AHK_ICON_SIZES 16 24 32 48 64 128 256)
set(AHK_INSTALL_FILES)
foreach(size ${AHK_ICON_SIZES})
  ahk_icon(${AHK_SHARE}/icon-${size}.png png ${size})
  list(APPEND AHK_INSTALL_FILES ${AHK_SHARE}/icon-${size}.png)
  install(FILES ${AHK_SHARE}/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ahk-pitfalls.png COMPONENT window)
endforeach()
ahk_icon(${AHK_SHARE}/ahk-pitfalls.svg svg)
list(APPEND AHK_INSTALL_FILES ${AHK_SHARE}/ahk-pitfalls.svg)
install(FILES ${AHK_SHARE}/ahk-pitfalls.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        COMPONENT window)

# Man pages and the change log go compressed, as Debian has them.
find_program(AHK_GZIP gzip REQUIRED)
foreach(source docs/man/ahk-pitfalls.1 docs/man/ahk-pitfalls-cli.1 data/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${AHK_SHARE}/${name}.gz
    COMMAND ${AHK_GZIP} -9nc ${PROJECT_SOURCE_DIR}/${source} > ${AHK_SHARE}/${name}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND AHK_INSTALL_FILES ${AHK_SHARE}/${name}.gz)
endforeach()
add_custom_target(install-files ALL DEPENDS ${AHK_INSTALL_FILES})

# Two packages: the command line alone (ahk-pitfalls-cli, with no Qt, for CI
# and editors) and the window (ahk-pitfalls), which depends on it. Each has
# its documents folder, with the copyright and the change log Debian asks of
# every package.
install(TARGETS ahk-pitfalls-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES ${AHK_SHARE}/ahk-pitfalls-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES README.md LICENSE docs/rules.md docs/editors.md docs/ci.md docs/configuration.md data/copyright
              ${AHK_SHARE}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ahk-pitfalls-cli COMPONENT cli)
if(TARGET ahk-pitfalls)
  install(TARGETS ahk-pitfalls RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
  configure_file(${PROJECT_SOURCE_DIR}/data/ahk-pitfalls.desktop.in ${CMAKE_BINARY_DIR}/ahk-pitfalls.desktop @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/ahk-pitfalls.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  install(FILES ${PROJECT_SOURCE_DIR}/data/ahk-pitfalls-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME ahk-pitfalls.xml COMPONENT window)
  install(FILES ${AHK_SHARE}/ahk-pitfalls.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT window)
  install(FILES data/copyright ${AHK_SHARE}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ahk-pitfalls COMPONENT window)
endif()

# `make package`: ahk-pitfalls-cli_VERSION_ARCH.deb and
# ahk-pitfalls_VERSION_ARCH.deb in dist/.
set(AHK_MAINTAINER "ahk-pitfalls developers <maintainers@ahk-pitfalls.invalid>"
    CACHE STRING "The Debian package's Maintainer field")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ahk-pitfalls)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's first line of description is its own summary.
set(AHK_SUMMARY "check AutoHotkey scripts for ${AHK_RULE_COUNT_WORD} pitfalls of the language")
set(CPACK_PACKAGE_DESCRIPTION
    "ahk-pitfalls checks AutoHotkey scripts for ${AHK_RULE_COUNT_WORD} pitfalls: an unbraced
block whose body seems to run over two lines, the equals sign used as
assignment, IF or ELSE IF without parentheses, a LOOP with a bad follower,
and an IF with a command on the same line. It reports one line per finding.
.
This package holds the command line (ahk-pitfalls-cli) for editors and CI,
with report, gcc, JSON, SARIF and GitHub Actions formats and a language
server for editors; it needs no graphical library.")
set(CPACK_PACKAGE_CONTACT ${AHK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${AHK_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME ahk-pitfalls-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION "${AHK_SUMMARY}, command line\n${CPACK_PACKAGE_DESCRIPTION}")
if(TARGET ahk-pitfalls)
  set(CPACK_COMPONENTS_ALL cli window)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME ahk-pitfalls)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "ahk-pitfalls-cli (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_WINDOW_DESCRIPTION "${AHK_SUMMARY}, window
ahk-pitfalls checks AutoHotkey scripts for ${AHK_RULE_COUNT_WORD} pitfalls of the language and
reports one line per finding.
.
This package holds the window (ahk-pitfalls), which checks one script and
shows its report; the command line comes with ahk-pitfalls-cli.")
  # The metric-compatible Arial and Arial Narrow that the window is laid out for.
  set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS fonts-liberation)
else()
  set(CPACK_COMPONENTS_ALL cli)
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
