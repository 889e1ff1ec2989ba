# What the zip and the installer ship, from one list: the programs given and
# these documents, staged in a folder by ahk_stage_windows(DIR PROGRAMS
# SOURCE). Included by windows-zip.cmake and windows-msi.cmake, which run in
# CMake's script mode.
set(AHK_SHIPPED_DOCUMENTS README.md LICENSE docs/rules.md docs/configuration.md docs/editors.md docs/ci.md)

function(ahk_stage_windows dir programs source)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  foreach(program ${programs})
    file(COPY ${program} DESTINATION ${dir})
  endforeach()
  foreach(document ${AHK_SHIPPED_DOCUMENTS})
    get_filename_component(folder ${document} DIRECTORY)
    file(COPY ${source}/${document} DESTINATION ${dir}/${folder})
  endforeach()
endfunction()
