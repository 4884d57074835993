# Generates the seed corpus and runs the fuzzer over it.
#   -DFUZZER=path -DMAKE_SEEDS=path -DEXAMPLE=example.mod -DWORK=dir
#   -DFUZZ_ARGS="-runs=N" or "-max_total_time=S" (a ;-list for several)
file(REMOVE_RECURSE ${WORK}/seeds)
file(MAKE_DIRECTORY ${WORK}/seeds ${WORK}/corpus)
execute_process(COMMAND ${MAKE_SEEDS} ${WORK}/seeds RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_seeds failed: ${status}")
endif()
file(COPY ${EXAMPLE} DESTINATION ${WORK}/seeds)
execute_process(
  COMMAND ${FUZZER} ${FUZZ_ARGS} -max_len=20000 -timeout=10 -print_final_stats=1
          -artifact_prefix=${WORK}/ ${WORK}/corpus ${WORK}/seeds
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a problem (status ${status}); see ${WORK}")
endif()
