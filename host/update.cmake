# Updates: the release manifest, minisign signatures (libsodium), downloads
# (libcurl) and the per-user install with its switch, part of
# kavrol_host_core; their tests with throw-away keys made by minisign.
pkg_check_modules(UPDATES REQUIRED IMPORTED_TARGET libsodium libcurl)

# Where updates come from and the minisign public key they must be signed
# with (the two-line public key text in base64); scripts/release.sh gives the
# release key.
set(KAVROL_UPDATE_URL "https://updates.kavrol.uz/pos/latest.json" CACHE STRING "Release manifest address")
set(KAVROL_UPDATE_PUBLIC_KEY "" CACHE STRING "Release signing public key: the minisign .pub text in base64")

# A build given no key (development, tests) trusts a throw-away key made once
# in its own tree, so that tests can sign bundles this very program accepts:
# ${KAVROL_UPDATE_TEST_KEY_DIR}/test.key signs, nobody else has it.
set(_kv_update_key "${KAVROL_UPDATE_PUBLIC_KEY}")
if(_kv_update_key STREQUAL "")
  set(KAVROL_UPDATE_TEST_KEY_DIR ${CMAKE_BINARY_DIR}/update-test-key)
  if(NOT EXISTS ${KAVROL_UPDATE_TEST_KEY_DIR}/test.pub)
    file(MAKE_DIRECTORY ${KAVROL_UPDATE_TEST_KEY_DIR})
    execute_process(COMMAND minisign -G -W -f -p ${KAVROL_UPDATE_TEST_KEY_DIR}/test.pub
                            -s ${KAVROL_UPDATE_TEST_KEY_DIR}/test.key
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  execute_process(COMMAND base64 -w0 ${KAVROL_UPDATE_TEST_KEY_DIR}/test.pub OUTPUT_VARIABLE _kv_update_key
                  COMMAND_ERROR_IS_FATAL ANY)
endif()

target_sources(kavrol_host_core PRIVATE
  src/update/http_fetch.cpp
  src/update/minisign.cpp
  src/update/release_manifest.cpp
  src/update/update_facility.cpp
  src/update/user_install.cpp
)
# Only this file sees the settings: a new key rebuilds one file.
set_property(SOURCE src/update/update_facility.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             KAVROL_UPDATE_URL="${KAVROL_UPDATE_URL}" KAVROL_UPDATE_PUBLIC_KEY="${_kv_update_key}")
target_link_libraries(kavrol_host_core PUBLIC PkgConfig::UPDATES)

add_executable(host_update_tests tests/update_test.cpp tests/test_support.cpp)
target_link_libraries(host_update_tests PRIVATE kavrol_host_core GTest::gtest_main)
target_compile_definitions(host_update_tests PRIVATE KAVROL_POS_PROGRAM="$<TARGET_FILE:kavrol_pos>"
                                                     KAVROL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
kavrol_hide_sqlcipher(host_update_tests)
gtest_discover_tests(host_update_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "host.")
