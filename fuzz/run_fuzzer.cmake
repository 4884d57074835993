# Generates a fuzz target's seeds and runs it over them, its committed
# regression corpus and its growing corpus.
#   -DFUZZ_TARGET=convert|convert_large|qvl|qvl_large -DFUZZER=path -DMAKE_SEEDS=path
#   -DSOURCE_DIR=the source tree -DWORK=dir
#   -DFUZZ_ARGS="-runs=N" or "-max_total_time=S" (a ;-list for several)
if(FUZZ_TARGET MATCHES "^qvl")
  set(kind qvl)
else()
  set(kind mod)
endif()
file(REMOVE_RECURSE ${WORK}/seeds)
file(MAKE_DIRECTORY ${WORK}/seeds ${WORK}/corpus)
execute_process(COMMAND ${MAKE_SEEDS} ${kind} ${WORK}/seeds RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_seeds failed: ${status}")
endif()
if(kind STREQUAL "mod")
  file(COPY ${SOURCE_DIR}/examples/example.mod DESTINATION ${WORK}/seeds)
endif()
# The largest module is a few MiB; no allocation needs more than 64.
execute_process(
  COMMAND ${FUZZER} ${FUZZ_ARGS} -max_len=20000 -timeout=10 -malloc_limit_mb=64
          -print_final_stats=1 -artifact_prefix=${WORK}/
          ${WORK}/corpus ${WORK}/seeds ${SOURCE_DIR}/fuzz/corpus/${FUZZ_TARGET}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a problem (status ${status}); see ${WORK}")
endif()
