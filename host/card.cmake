# Staff cards: the card protocol, the PC/SC reader and the card service, part
# of kavrol_host_core; their tests against emulated cards, and the same virtual
# card behind a real pcscd and vpcd in a private namespace (scripts/card-fixture.sh).
pkg_check_modules(PCSC REQUIRED IMPORTED_TARGET libpcsclite)

target_sources(kavrol_host_core PRIVATE
  src/card/card_commands.cpp
  src/card/card_keys.cpp
  src/card/card_protocol.cpp
  src/card/card_service.cpp
  src/card/classic_card.cpp
  src/card/ntag_card.cpp
  src/card/ntag_data.cpp
  src/card/pcsc_link.cpp
  src/card/pcsc_reader.cpp
  src/card/reader_commands.cpp
)
target_link_libraries(kavrol_host_core PUBLIC PkgConfig::PCSC)

add_library(kavrol_virtual_card STATIC tests/card/virtual_card.cpp)
target_include_directories(kavrol_virtual_card PUBLIC tests/card)

add_executable(host_card_tests
  tests/card/card_protocol_test.cpp
  tests/card/card_rules_test.cpp
  tests/card/card_service_test.cpp
)
target_link_libraries(host_card_tests PRIVATE kavrol_host_core kavrol_virtual_card GTest::gtest_main)
kavrol_hide_sqlcipher(host_card_tests)
gtest_discover_tests(host_card_tests DISCOVERY_MODE PRE_TEST TEST_PREFIX "host.")

add_executable(host_card_pcsc_tests tests/card/card_pcsc_test.cpp tests/card/vpcd_card.cpp)
target_link_libraries(host_card_pcsc_tests PRIVATE kavrol_host_core kavrol_virtual_card GTest::gtest_main)
kavrol_hide_sqlcipher(host_card_pcsc_tests)
add_test(NAME host.CardPcsc COMMAND ${PROJECT_SOURCE_DIR}/scripts/card-fixture.sh $<TARGET_FILE:host_card_pcsc_tests>)
set_tests_properties(host.CardPcsc PROPERTIES TIMEOUT 60)

add_executable(kavrol_virtual_card_tool tests/card/virtual_card_main.cpp tests/card/vpcd_card.cpp)
set_target_properties(kavrol_virtual_card_tool PROPERTIES OUTPUT_NAME kavrol-virtual-card)
target_link_libraries(kavrol_virtual_card_tool PRIVATE kavrol_virtual_card Threads::Threads)

# The same in the real window: the bridge commands and the card events.
find_program(KAVROL_NODE node)
find_program(KAVROL_XVFB Xvfb)
find_program(KAVROL_WEBDRIVER WebKitWebDriver)
find_program(KAVROL_WM matchbox-window-manager)
if(KAVROL_NODE AND KAVROL_XVFB AND KAVROL_WEBDRIVER AND KAVROL_WM)
  add_test(NAME host_gui_cards
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/card-fixture.sh ${KAVROL_NODE} --test --test-reporter=spec
                   ${CMAKE_CURRENT_SOURCE_DIR}/tests/gui/cards.test.mjs)
  set_tests_properties(host_gui_cards PROPERTIES
                       ENVIRONMENT "KAVROL_POS_PROGRAM=$<TARGET_FILE:kavrol_pos>;KAVROL_VIRTUAL_CARD=$<TARGET_FILE:kavrol_virtual_card_tool>"
                       RESOURCE_LOCK kavrol_window
                       TIMEOUT 180)
endif()
