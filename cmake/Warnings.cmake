# Warnings (and optionally -Werror) apply to our own targets only.
function(brickyard_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough
    -Wno-missing-field-initializers -ffp-contract=off)
  # Nearly every file reaches nlohmann/json through the scene-file field declarations.
  target_precompile_headers(${target} PRIVATE <nlohmann/json.hpp> <functional> <memory> <string> <vector> <map>)
  if(BRICKYARD_WERROR)
    # g++ 12 reports bogus array-bounds / stringop / restrict problems inside std::string once it
    # inlines enough (they come and go with the optimiser); keep them visible but not fatal.
    target_compile_options(${target} PRIVATE -Werror -Wno-error=array-bounds -Wno-error=stringop-overflow
      -Wno-error=stringop-overread -Wno-error=restrict)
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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "BRICKYARD_ASSETS=${PROJECT_SOURCE_DIR}/assets")
endfunction()
