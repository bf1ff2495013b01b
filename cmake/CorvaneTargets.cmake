# corvane_add_test(NAME SOURCES src... [LIBS lib...] [PREFIX text] [PROPERTIES prop value...])
#   A GoogleTest program; each test case runs as its own CTest test in a fresh home with Qt offscreen
#   (see testing/).
#   PREFIX starts every case's CTest name (a program running another's cases in another setting).
#   PROPERTIES adds CTest properties to every case (LABELS, RESOURCE_LOCK, ...).
function(corvane_add_test name)
    cmake_parse_arguments(ARG "" "PREFIX" "SOURCES;LIBS;PROPERTIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} corvane_test_main GTest::gtest GTest::gmock)
    # The test main's precompiled headers serve only code built as it is: as position-independent as a
    # library (which Qt asks of every program using it anyway).
    target_precompile_headers(${name} REUSE_FROM corvane_test_main)
    target_compile_options(${name} PRIVATE -fPIC)
    set(leaks "")
    if(CORVANE_LSAN_SUPPRESSIONS)
        set(leaks ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=set:suppressions=${CORVANE_LSAN_SUPPRESSIONS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_PREFIX "${ARG_PREFIX}"
        PROPERTIES ENVIRONMENT "CORVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR}" ${leaks}
                   TIMEOUT 300 ${ARG_PROPERTIES})
endfunction()

# corvane_add_fuzzer(NAME SOURCES src... [LIBS lib...])
#   The sources define LLVMFuzzerTestOneInput. With CORVANE_FUZZ the target is a libFuzzer program;
#   otherwise it is a plain program that replays the files named on its command line. A seed corpus in
#   fuzz/corpus/NAME/ is replayed as a test either way. The target `fuzzers` builds them all.
function(corvane_add_fuzzer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    add_dependencies(fuzzers ${name})
    if(CORVANE_FUZZ)
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    else()
        target_link_libraries(${name} PRIVATE corvane_fuzz_replay)
    endif()
    set(corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    if(EXISTS ${corpus})
        file(GLOB seeds ${corpus}/*)
        if(seeds)
            add_test(NAME fuzz.${name}.corpus COMMAND ${name} ${seeds})
        endif()
    endif()
endfunction()

# corvane_add_benchmark(NAME SOURCES src... [LIBS lib...])
function(corvane_add_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT CORVANE_BENCH)
        return()
    endif()
    find_package(benchmark REQUIRED)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
