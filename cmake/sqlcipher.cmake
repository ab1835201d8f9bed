# SQLCipher 4.6.0 community, from the amalgamation that scripts/setup.sh puts
# into third_party/sqlcipher. A static library: link it into executables with
# kavrol_hide_sqlcipher() so its sqlite3_* symbols are not exported (WebKitGTK
# loads Debian's own libsqlite3 into the same process).
set(SQLCIPHER_DIR ${PROJECT_SOURCE_DIR}/third_party/sqlcipher)
if(NOT EXISTS ${SQLCIPHER_DIR}/sqlite3.c)
  message(FATAL_ERROR "SQLCipher source missing in ${SQLCIPHER_DIR}: run scripts/setup.sh")
endif()

add_library(sqlcipher STATIC ${SQLCIPHER_DIR}/sqlite3.c)
set_target_properties(sqlcipher PROPERTIES OUTPUT_NAME sqlcipher C_VISIBILITY_PRESET hidden)
target_include_directories(sqlcipher SYSTEM PUBLIC ${SQLCIPHER_DIR})
target_compile_definitions(sqlcipher
  PUBLIC SQLITE_HAS_CODEC=1
  PRIVATE SQLCIPHER_CRYPTO_OPENSSL SQLITE_TEMP_STORE=2 SQLCIPHER_OMIT_DEFAULT_LOGGING
          SQLITE_THREADSAFE=1 HAVE_USLEEP=1 HAVE_FDATASYNC=1 SQLITE_DEFAULT_MEMSTATUS=0
          SQLITE_OMIT_LOAD_EXTENSION SQLITE_OMIT_DEPRECATED)
# The amalgamation is not our code: no warnings, and optimised even in debug trees.
target_compile_options(sqlcipher PRIVATE -w -O2 -g0)
target_link_libraries(sqlcipher PUBLIC OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS} m)

function(kavrol_hide_sqlcipher target)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,libsqlcipher.a)
endfunction()
