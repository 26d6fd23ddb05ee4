# Runs PROGRAM and fails unless it ends with status 0 and its standard output
# is exactly the content of EXPECTED.
#   cmake -DPROGRAM=... -DEXPECTED=... -P expect_output.cmake
execute_process(COMMAND ${PROGRAM} OUTPUT_VARIABLE got RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} ended with ${status}; its output:\n${got}")
endif()
file(READ ${EXPECTED} want)
if(NOT got STREQUAL want)
  message(FATAL_ERROR "${PROGRAM} printed\n${got}\nnot the content of ${EXPECTED}:\n${want}")
endif()
message(STATUS "${PROGRAM}: as in ${EXPECTED}")
