# libFuzzer targets (preset `fuzz`, clang): every C++ object of ours is built
# with coverage for the fuzzer and with AddressSanitizer and
# UndefinedBehaviorSanitizer; the fuzzers themselves link libFuzzer's main.
# `fuzzers` builds every fuzzer and its seeds; each fuzzer runs briefly as a
# test `fuzz.<name>` (scripts/fuzz-run.sh), a longer run is scripts/fuzz.sh.
string(APPEND CMAKE_CXX_FLAGS " -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer")
add_link_options(-fsanitize=address,undefined)

set(KAVROL_FUZZ_TEST_SECONDS 25 CACHE STRING "How long each fuzzer runs as a test")
add_custom_target(fuzzers)

# kavrol_fuzz_seeds(FUZZER WRITER SOURCE DEPENDS...): the seeds of FUZZER,
# written by the program WRITER from SOURCE into <build>/seeds/FUZZER, and the
# test that runs FUZZER from them.
function(kavrol_fuzz_seeds fuzzer writer source)
  set(seeds ${CMAKE_BINARY_DIR}/seeds/${fuzzer})
  add_custom_command(OUTPUT ${seeds}.stamp
                     COMMAND ${writer} ${source} ${seeds}
                     COMMAND ${CMAKE_COMMAND} -E touch ${seeds}.stamp
                     DEPENDS ${writer} ${ARGN}
                     VERBATIM)
  add_custom_target(${fuzzer}_seeds DEPENDS ${seeds}.stamp)
  add_dependencies(fuzzers ${fuzzer} ${fuzzer}_seeds)
  add_test(NAME fuzz.${fuzzer}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz-run.sh $<TARGET_FILE:${fuzzer}> ${seeds} ${KAVROL_FUZZ_TEST_SECONDS})
  set_tests_properties(fuzz.${fuzzer} PROPERTIES TIMEOUT 300)
endfunction()
