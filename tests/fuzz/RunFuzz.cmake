# Runs one fuzz target for ctest (cmake -P). With CASES: replays every file of
# that folder once. Otherwise: RUNS mutations from the SEEDS corpus, new inputs
# kept in a fresh WORK folder and any crash written to ARTIFACTS. The seed of
# the mutations is fixed so that a ctest run is repeatable; KORVANI_FUZZ_SEED
# in the environment picks another.
set(limits -rss_limit_mb=2048 -timeout=10 -max_len=${MAX_LEN})
if(DEFINED CASES)
  file(GLOB cases LIST_DIRECTORIES false "${CASES}/*")
  if(NOT cases)
    message(STATUS "No regression inputs in ${CASES}")
    return()
  endif()
  list(SORT cases)
  execute_process(COMMAND ${FUZZER} ${limits} ${cases} RESULT_VARIABLE rc)
else()
  set(seed 1)
  if(DEFINED ENV{KORVANI_FUZZ_SEED})
    set(seed $ENV{KORVANI_FUZZ_SEED})
  endif()
  if(NOT EXISTS ${SEEDS})
    message(FATAL_ERROR "No seed corpus at ${SEEDS}: build the fuzz-all target first")
  endif()
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK} ${ARTIFACTS})
  execute_process(COMMAND ${FUZZER} ${limits} -runs=${RUNS} -seed=${seed} -print_final_stats=1
                          -artifact_prefix=${ARTIFACTS}/ ${WORK} ${SEEDS}
                  RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${rc})")
endif()
