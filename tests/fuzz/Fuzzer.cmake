# What every fuzzer's own project shares: clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, C++20, and the repository root.
cmake_minimum_required(VERSION 3.25)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
get_filename_component(DESKMATE_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)

# deskmate_fuzzer(<executable> SOURCES ...)
function(deskmate_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -g -O1 -fno-omit-frame-pointer
                                         -fsanitize=fuzzer,address,undefined
                                         -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
