# Runs PROGRAM without arguments (through EMULATOR when one is given, e.g. Wine in a cross build)
# and fails unless it ends with EXPECTED_EXIT_CODE and, when EXPECTED_OUTPUT is given, prints that
# text. A program that cannot start (a library missing, on Windows exit code 0xC0000135) fails
# with what it printed.
#   cmake -DPROGRAM=<program> -DEXPECTED_EXIT_CODE=<n> [-DEXPECTED_OUTPUT=<text>] [-DEMULATOR=<program>]
#         -P expect_exit_code.cmake
if(NOT DEFINED PROGRAM OR NOT DEFINED EXPECTED_EXIT_CODE)
  message(FATAL_ERROR "usage: cmake -DPROGRAM=<program> -DEXPECTED_EXIT_CODE=<n> [-DEXPECTED_OUTPUT=<text>] "
                      "[-DEMULATOR=<program>] -P expect_exit_code.cmake")
endif()
set(command "${PROGRAM}")
if(EMULATOR)
  set(command ${EMULATOR} "${PROGRAM}")
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result STREQUAL "${EXPECTED_EXIT_CODE}")
  message(FATAL_ERROR "${PROGRAM} ended with ${result}, expected ${EXPECTED_EXIT_CODE}:\n${output}")
endif()
if(DEFINED EXPECTED_OUTPUT)
  string(FIND "${output}" "${EXPECTED_OUTPUT}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${PROGRAM} ended with ${result} but did not print \"${EXPECTED_OUTPUT}\":\n${output}")
  endif()
endif()
message(STATUS "${PROGRAM} ended with ${result} and printed:\n${output}")
