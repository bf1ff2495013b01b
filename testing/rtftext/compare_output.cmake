# Runs `rtftext --signed INPUT` and fails unless it succeeds and prints exactly the bytes of EXPECTED.
execute_process(COMMAND ${TOOL} --signed ${INPUT} OUTPUT_VARIABLE printed RESULT_VARIABLE result)
file(READ ${EXPECTED} expected)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "rtftext exited with ${result}")
endif()
if(NOT printed STREQUAL expected)
    message(FATAL_ERROR "rtftext printed [${printed}], expected [${expected}]")
endif()
