# Runs PROGRAM without arguments and fails unless it ends with EXPECTED_EXIT_CODE; a program that
# cannot start (a library missing, on Windows exit code 0xC0000135) fails with what it printed.
#   cmake -DPROGRAM=<program> -DEXPECTED_EXIT_CODE=<n> -P expect_exit_code.cmake
if(NOT DEFINED PROGRAM OR NOT DEFINED EXPECTED_EXIT_CODE)
  message(FATAL_ERROR "usage: cmake -DPROGRAM=<program> -DEXPECTED_EXIT_CODE=<n> -P expect_exit_code.cmake")
endif()
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result STREQUAL "${EXPECTED_EXIT_CODE}")
  message(FATAL_ERROR "${PROGRAM} ended with ${result}, expected ${EXPECTED_EXIT_CODE}:\n${output}")
endif()
