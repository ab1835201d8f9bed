# Paper: print documents to printer bytes and pictures of the paper, and the
# tests that look at the paper (fixtures, QR codes read back by zbarimg and
# compared with qrencode, the virtual network printer).
find_package(ZLIB REQUIRED)
add_library(kavrol_paper STATIC png.cpp paper_image.cpp)
target_include_directories(kavrol_paper PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(kavrol_paper PUBLIC kavrol_core ZLIB::ZLIB)
target_sources(kavrol_cli PRIVATE print_commands.cpp)
target_link_libraries(kavrol_cli PRIVATE kavrol_paper)

set(_kv_fixtures ${PROJECT_SOURCE_DIR}/core/tests/fixtures)
add_executable(paper_tests tests/print/paper_test.cpp)
target_link_libraries(paper_tests PRIVATE kavrol_paper GTest::gtest_main)
target_compile_definitions(paper_tests PRIVATE KAVROL_FIXTURES_DIR="${_kv_fixtures}")
gtest_discover_tests(paper_tests DISCOVERY_MODE PRE_TEST)

# kavrol-cli print and paper: standard input from a file, standard error
# merged, the exit code last, all piped through a checking command.
function(kavrol_print_test name input check expected)
  add_test(NAME ${name} COMMAND sh -c "{ \"$0\" \"$@\" < \"${input}\" 2>&1; echo \"exit=$?\"; } | { ${check}; }"
    $<TARGET_FILE:kavrol_cli> ${ARGN})
  set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
endfunction()

set(_kv_print ${CMAKE_CURRENT_SOURCE_DIR}/tests/print)
set(_kv_out ${CMAKE_CURRENT_BINARY_DIR}/print-out)
file(MAKE_DIRECTORY ${_kv_out})
kavrol_print_test(cli_print_text ${_kv_print}/hi.json "od -An -tx1 | tr -d ' \\n'; echo"
  "^1b401b740048690a1b64031d564200657869743d300a\n$" print --mode text)
kavrol_print_test(cli_print_text_cyrillic ${_kv_print}/chek.json "od -An -tx1 | tr -d ' \\n'; echo"
  "^1b401b741197a5aa0a1b64031d564200" print --mode text --columns 32)
kavrol_print_test(cli_print_raster_default ${_kv_print}/hi.json "od -An -tx1 | tr -d ' \\n' | cut -c1-20"
  "^1b401d76300002000c00" print)
kavrol_print_test(cli_print_profile_from_input ${_kv_print}/with_profile.json "od -An -tx1 | tr -d ' \\n'; echo"
  "^1b401b7411" print)
kavrol_print_test(cli_print_png ${_kv_fixtures}/receipt_uz.json
  "cat; zbarimg --raw -q ${_kv_out}/receipt_uz.png 2>/dev/null"
  "^exit=0\nhttps://kavrol.uz/r/000147\n$" print --png ${_kv_out}/receipt_uz.png)
kavrol_print_test(cli_print_png_text_mode ${_kv_fixtures}/receipt_en.json
  "cat; od -An -tx1 -N 20 ${_kv_out}/receipt_en_text.png | tr -d ' \\n'; echo"
  "^exit=0\n89504e470d0a1a0a0000000d4948445200000100\n$" print --mode text --width-mm 58 --png ${_kv_out}/receipt_en_text.png)
kavrol_print_test(cli_print_broken_json ${_kv_print}/broken.json cat
  "^kavrol-cli print: standard input is not valid JSON: .* at byte [0-9]+\nexit=2\n$" print)
kavrol_print_test(cli_print_bad_spec ${_kv_print}/no_lines.json cat
  "^kavrol-cli print: spec.lines must be a list\nexit=2\n$" print)
kavrol_print_test(cli_print_bad_profile ${_kv_print}/bad_profile.json cat
  "^kavrol-cli print: profile.width_mm must be a whole number from 1 to 1000\nexit=2\n$" print)
kavrol_print_test(cli_print_bad_mode ${_kv_print}/hi.json cat "^kavrol-cli print: --mode must be raster or text\nexit=2\n$"
  print --mode pdf)
kavrol_print_test(cli_print_bad_columns ${_kv_print}/hi.json cat "^kavrol-cli print: --columns must be 48 or 32\nexit=2\n$"
  print --columns 40)
kavrol_print_test(cli_print_missing_value ${_kv_print}/hi.json cat "^kavrol-cli print: option --png needs a value\nexit=2\n$"
  print --png)
kavrol_print_test(cli_paper_png ${_kv_print}/hi.escpos "cat; od -An -tx1 -N 24 ${_kv_out}/hi.png | tr -d ' \\n'; echo"
  "^exit=0\n89504e470d0a1a0a0000000d494844520000018000000019\n$" paper --png ${_kv_out}/hi.png)
kavrol_print_test(cli_paper_cut_short ${_kv_print}/cut_short.escpos cat
  "^kavrol-cli paper: the printer bytes cannot be read: GS v 0 image cut short at byte 2\nexit=2\n$"
  paper --png ${_kv_out}/cut_short.png)
kavrol_print_test(cli_paper_empty_input /dev/null cat "^kavrol-cli paper: the printer bytes print no paper\nexit=2\n$"
  paper --png ${_kv_out}/empty.png)
kavrol_print_test(cli_paper_usage ${_kv_print}/hi.escpos cat "^kavrol-cli paper: usage: .*\nexit=2\n$" paper)

# The virtual network printer (Node) against kavrol-cli over loopback TCP.
find_program(KAVROL_NODE node)
if(KAVROL_NODE)
  add_test(NAME virtual_printer
    COMMAND ${KAVROL_NODE} --test ${PROJECT_SOURCE_DIR}/tools/virtual-printer/virtual-printer.test.mjs)
  set_tests_properties(virtual_printer PROPERTIES ENVIRONMENT "KAVROL_CLI=$<TARGET_FILE:kavrol_cli>")
endif()
