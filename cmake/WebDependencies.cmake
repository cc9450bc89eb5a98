# The browser build's libraries (emscripten): built for wasm by `scripts/bootstrap web` from Debian's
# source packages into a cache outside the tree; header-only libraries come from the installed
# Debian packages, reached through links so that no other host header is on the path.
set(BRICKYARD_WEB_PREFIX "" CACHE PATH "Where scripts/bootstrap web installed the wasm libraries")
if(NOT BRICKYARD_WEB_PREFIX)
  if(DEFINED ENV{BRICKYARD_WEB_CACHE})
    set(BRICKYARD_WEB_PREFIX "$ENV{BRICKYARD_WEB_CACHE}/prefix")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(BRICKYARD_WEB_PREFIX "$ENV{XDG_CACHE_HOME}/brickyard/web/prefix")
  else()
    set(BRICKYARD_WEB_PREFIX "$ENV{HOME}/.cache/brickyard/web/prefix")
  endif()
endif()
set(web_lib ${BRICKYARD_WEB_PREFIX}/lib)
set(web_inc ${BRICKYARD_WEB_PREFIX}/include)
foreach(lib BulletDynamics BulletCollision LinearMath DetourCrowd Detour Recast SDL2 SDL2_ttf freetype)
  if(NOT EXISTS ${web_lib}/lib${lib}.a)
    message(FATAL_ERROR "No wasm lib${lib}.a in ${web_lib}: run scripts/bootstrap web")
  endif()
endforeach()

# C++20 coroutines through the older library's experimental header (see cmake/web/std/coroutine).
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/cmake/web/std)
add_compile_options(-Wno-deprecated-experimental-coroutine)
# A sequence that awaits another hands over by a tail call (symmetric transfer): wasm tail calls,
# in every current browser engine (Chrome 112, Firefox 121, Safari 18.2).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)

set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
foreach(dir nlohmann glm stb)
  if(NOT EXISTS ${host_headers}/${dir})
    file(MAKE_DIRECTORY ${host_headers})
    file(CREATE_LINK /usr/include/${dir} ${host_headers}/${dir} SYMBOLIC)
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${host_headers})
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${host_headers})

add_library(by_bullet INTERFACE)
target_include_directories(by_bullet SYSTEM INTERFACE ${web_inc}/bullet)
target_link_libraries(by_bullet INTERFACE ${web_lib}/libBulletDynamics.a ${web_lib}/libBulletCollision.a
  ${web_lib}/libLinearMath.a)

add_library(by_recast INTERFACE)
target_include_directories(by_recast SYSTEM INTERFACE ${web_inc}/recastnavigation)
target_link_libraries(by_recast INTERFACE ${web_lib}/libDetourCrowd.a ${web_lib}/libDetour.a ${web_lib}/libRecast.a)

add_library(by_stb INTERFACE)
target_include_directories(by_stb SYSTEM INTERFACE ${host_headers}/stb)

if(BRICKYARD_RENDER)
  add_library(SDL2::SDL2 INTERFACE IMPORTED)
  target_include_directories(SDL2::SDL2 SYSTEM INTERFACE ${web_inc})
  target_link_libraries(SDL2::SDL2 INTERFACE ${web_lib}/libSDL2.a)
  add_library(SDL2_ttf::SDL2_ttf INTERFACE IMPORTED)
  target_include_directories(SDL2_ttf::SDL2_ttf SYSTEM INTERFACE ${web_inc})
  target_link_libraries(SDL2_ttf::SDL2_ttf INTERFACE ${web_lib}/libSDL2_ttf.a ${web_lib}/libfreetype.a)
  # The renderer's GL calls go to WebGL 2 (OpenGL ES 3.0) through a small header in place of epoxy.
  add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
  target_include_directories(PkgConfig::EPOXY INTERFACE ${PROJECT_SOURCE_DIR}/cmake/web)
endif()
