# Included by app/CMakeLists.txt for the browser build's `brickyard` target.
# The static site of the browser build, in build/web/site/: our page, the game's .js and .wasm,
# the packed assets (.data), the web app manifest and icons, and the offline service worker.
set(site ${CMAKE_BINARY_DIR}/site)
set(font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
file(WRITE ${CMAKE_BINARY_DIR}/sdl-library-functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
set_target_properties(brickyard PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${site})
target_link_options(brickyard PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -sEXPORTED_FUNCTIONS=_main,_htons,_ntohs -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency,ccall
  # What SDL2's browser back end calls in emscripten's JavaScript library (its own port adds the
  # same); in a file, as the names begin with a '$' the shell would read.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/sdl-library-functions.json"
  -lidbfs.js
  "--preload-file=${PROJECT_SOURCE_DIR}/assets@/assets"
  "--preload-file=${font}@${font}")
# The assets are packed at link time: relink when one changes.
file(GLOB_RECURSE packed CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set_property(TARGET brickyard APPEND PROPERTY LINK_DEPENDS ${packed})
add_custom_command(TARGET brickyard POST_BUILD
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/finish_site.py ${CMAKE_CURRENT_LIST_DIR} ${site}
  COMMENT "Site: page, manifest, icons and service worker in ${site}")
