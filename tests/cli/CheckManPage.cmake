# Fails when a manual page draws any warning from groff (which itself exits 0 on warnings).
# Run as: cmake -DGROFF=<groff> -DPAGE=<page> -P CheckManPage.cmake
cmake_minimum_required(VERSION 3.24)

if(NOT GROFF)
    message(FATAL_ERROR "groff not found: install groff-base (scripts/deps.sh does)")
endif()
execute_process(COMMAND ${GROFF} -ww -z -man ${PAGE}
    RESULT_VARIABLE result ERROR_VARIABLE warnings OUTPUT_VARIABLE output)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR NOT output STREQUAL "")
    message(FATAL_ERROR "groff -ww -z -man ${PAGE} (status ${result}):\n${warnings}${output}")
endif()
