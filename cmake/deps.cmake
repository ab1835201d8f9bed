# Third-party libraries: Debian packages natively; under emscripten only what
# the core needs (nlohmann-json through a one-symlink include folder, and
# GoogleTest built from Debian's source package).

if(EMSCRIPTEN)
  set(_kv_json_dir ${CMAKE_BINARY_DIR}/nlohmann-include)
  file(MAKE_DIRECTORY ${_kv_json_dir})
  file(CREATE_LINK /usr/include/nlohmann ${_kv_json_dir}/nlohmann SYMBOLIC)
  add_library(kavrol_json INTERFACE)
  target_include_directories(kavrol_json SYSTEM INTERFACE ${_kv_json_dir})

  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(nlohmann_json 3.11 REQUIRED)
  add_library(kavrol_json INTERFACE)
  target_link_libraries(kavrol_json INTERFACE nlohmann_json::nlohmann_json)
  find_package(GTest REQUIRED)
  find_package(OpenSSL 3 REQUIRED)
  find_package(Threads REQUIRED)
  include(${CMAKE_CURRENT_LIST_DIR}/sqlcipher.cmake)
  if(KAVROL_BENCH)
    find_package(benchmark REQUIRED)
  endif()
endif()
