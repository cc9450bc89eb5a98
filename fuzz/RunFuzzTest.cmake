# Runs one fuzz target for ctest. MODE=replay: every file of CORPUS once. MODE=fuzz: SECONDS of
# fuzzing on a fresh copy of CORPUS in WORK (new inputs and crash files stay in the build folder).
set(limits -timeout=5 -rss_limit_mb=2048)
if(MODE STREQUAL "replay")
  file(GLOB inputs ${CORPUS}/*)
  if(NOT inputs)
    message(FATAL_ERROR "no corpus files in ${CORPUS}")
  endif()
  execute_process(COMMAND ${FUZZER} ${limits} ${inputs} RESULT_VARIABLE result)
else()
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
  file(GLOB inputs ${CORPUS}/*)
  file(COPY ${inputs} DESTINATION ${WORK}/corpus)
  execute_process(COMMAND ${FUZZER} ${limits} -max_total_time=${SECONDS} -max_len=8192 -print_final_stats=1
                          -artifact_prefix=${WORK}/artifacts/ ${WORK}/corpus
                  RESULT_VARIABLE result)
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${result}); see the output above; a crashing input found while fuzzing is kept under ${WORK}/artifacts")
endif()
