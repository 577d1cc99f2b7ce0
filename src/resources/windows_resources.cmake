# The executable's resources on Windows: version information, the icon group and the manifest.
set(PARLUNE_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR})

# The icon is drawn from a vector at every size it carries, so each image is sharp.
function(parlune_make_icon output)
  find_program(PARLUNE_CONVERT convert REQUIRED)
  set(source ${PARLUNE_RESOURCES_DIR}/app_icon.mvg)
  set(images)
  foreach(size 16 24 32 48 64)
    list(APPEND images "(" -clone 0 -resize ${size}x${size} ")")
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${PARLUNE_CONVERT} -background none -density 288 mvg:${source} -resize 256x256 ${images}
            "(" -clone 0 ")" -delete 0 ${output}
    DEPENDS ${source}
    COMMENT "Drawing the program icon"
    VERBATIM)
endfunction()

function(parlune_add_windows_resources target)
  set(icon ${CMAKE_CURRENT_BINARY_DIR}/parlune.ico)
  parlune_make_icon(${icon})
  set(PARLUNE_ICON_FILE ${icon})
  set(PARLUNE_MANIFEST_FILE ${PARLUNE_RESOURCES_DIR}/parlune.manifest)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/parlune.rc)
  configure_file(${PARLUNE_RESOURCES_DIR}/parlune.rc.in ${script} @ONLY)
  set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS "${icon};${PARLUNE_MANIFEST_FILE}")
  target_sources(${target} PRIVATE ${script} ${icon})
  target_include_directories(${target} PRIVATE ${PARLUNE_RESOURCES_DIR}/..)
endfunction()
