# Runs `TOOL --signed INPUT` and fails unless it exits with EXPECTED_RESULT (0 when not given) and prints
# exactly the bytes of EXPECTED.
if(NOT DEFINED EXPECTED_RESULT)
    set(EXPECTED_RESULT 0)
endif()
get_filename_component(tool_name ${TOOL} NAME)
execute_process(COMMAND ${TOOL} --signed ${INPUT} OUTPUT_VARIABLE printed RESULT_VARIABLE result)
file(READ ${EXPECTED} expected)
if(NOT result EQUAL EXPECTED_RESULT)
    message(FATAL_ERROR "${tool_name} exited with ${result}, expected ${EXPECTED_RESULT}")
endif()
if(NOT printed STREQUAL expected)
    message(FATAL_ERROR "${tool_name} printed [${printed}], expected [${expected}]")
endif()
