# Runs one fuzz target for SECONDS over a fresh copy of the seed corpus in SEEDS, inside WORK,
# with the tokens of DICTIONARY.
#   cmake -DFUZZER=<program> -DSEEDS=<folder> -DDICTIONARY=<file> -DWORK=<folder> -DSECONDS=<n>
#         -P RunFuzzer.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SEEDS}/ DESTINATION ${WORK}/corpus)

execute_process(
    COMMAND ${FUZZER}
        -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
        -dict=${DICTIONARY} -artifact_prefix=${WORK}/ -print_final_stats=1
        ${WORK}/corpus
    WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    file(GLOB findings ${WORK}/crash-* ${WORK}/timeout-* ${WORK}/leak-* ${WORK}/oom-* ${WORK}/slow-unit-*)
    message(FATAL_ERROR "${FUZZER} stopped with ${result}; what it found: ${findings}")
endif()
