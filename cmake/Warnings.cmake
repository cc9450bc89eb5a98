# Warnings (and optionally -Werror) apply to our own targets only.
function(brickyard_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough
    -Wno-missing-field-initializers -ffp-contract=off)
  # Nearly every file reaches nlohmann/json through the scene-file field declarations. One
  # precompiled header serves every target: a copy per target (about 100 MB each) made most of the
  # build tree's size.
  if(target STREQUAL brickyard_pch)
    target_precompile_headers(${target} PRIVATE <nlohmann/json.hpp> <functional> <memory> <string> <vector> <map>)
  else()
    if(NOT TARGET brickyard_pch)
      file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/brickyard_pch.cpp CONTENT "// holds the shared precompiled header\n")
      add_library(brickyard_pch STATIC ${PROJECT_BINARY_DIR}/brickyard_pch.cpp)
      brickyard_target_options(brickyard_pch)
    endif()
    target_precompile_headers(${target} REUSE_FROM brickyard_pch)
  endif()
  if(BRICKYARD_WERROR)
    # g++ 12 reports bogus array-bounds / stringop / restrict problems inside std::string once it
    # inlines enough (they come and go with the optimiser); keep them visible but not fatal.
    target_compile_options(${target} PRIVATE -Werror -Wno-error=array-bounds -Wno-error=stringop-overflow
      -Wno-error=stringop-overread -Wno-error=restrict)
  endif()
  if(EMSCRIPTEN)
    # C++ exceptions as wasm exceptions (the scene loader throws); much cheaper than the JS kind.
    target_compile_options(${target} PUBLIC -fwasm-exceptions)
    target_link_options(${target} PUBLIC -fwasm-exceptions)
  endif()
  if(BRICKYARD_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
  if(BRICKYARD_FUZZ)
    # Coverage for libFuzzer in every library; the fuzz targets add -fsanitize=fuzzer when linking.
    target_compile_options(${target} PUBLIC -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# One test executable per folder of tests/, registered with ctest per test case.
function(brickyard_test name)
  if(NOT TARGET brickyard_test_main)
    add_library(brickyard_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
    brickyard_target_options(brickyard_test_main)
    target_link_libraries(brickyard_test_main PUBLIC GTest::gtest)
    target_include_directories(brickyard_test_main PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  brickyard_target_options(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} brickyard_test_main GTest::gtest GTest::gmock)
  include(GoogleTest)
  # ctest names a parameterised case by the suite's name generator (or index), never by the printed
  # bytes of its parameter, which differ from build to build.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "BRICKYARD_ASSETS=${PROJECT_SOURCE_DIR}/assets")
endfunction()
