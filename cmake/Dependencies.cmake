# Every dependency comes from Debian packages; nothing is downloaded at build time.
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(glm REQUIRED)
find_package(Bullet REQUIRED)
if(BRICKYARD_TESTS)
  find_package(GTest REQUIRED)
endif()
find_package(Threads REQUIRED)
if(BRICKYARD_BENCH)
  find_package(benchmark REQUIRED)
endif()
if(BRICKYARD_RENDER)
  find_package(SDL2 REQUIRED)
  find_package(SDL2_ttf REQUIRED)
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
endif()

# Bullet's config file exposes variables, not targets.
add_library(by_bullet INTERFACE)
target_include_directories(by_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(by_bullet INTERFACE BulletDynamics BulletCollision LinearMath)
target_compile_definitions(by_bullet INTERFACE ${BULLET_DEFINITIONS})

# Recast/Detour ship no CMake config: link by name.
add_library(by_recast INTERFACE)
target_include_directories(by_recast SYSTEM INTERFACE /usr/include/recastnavigation)
target_link_libraries(by_recast INTERFACE DetourCrowd Detour Recast)

add_library(by_stb INTERFACE)
target_include_directories(by_stb SYSTEM INTERFACE /usr/include/stb)
