# Builds one libFuzzer target with clang in its own build tree and runs it for a short while on
# its seed corpus. Called by CTest:
#   cmake -DCLANGXX=... -DSOURCE_DIR=... -DBUILD_DIR=... -DFUZZER=<executable> -DSECONDS=10
#         [-DCORPUS=<seed folder>] [-DMAIN_BUILD_DIR=<the main build>] -P run-fuzzer.cmake
foreach(var CLANGXX SOURCE_DIR BUILD_DIR FUZZER SECONDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run-fuzzer.cmake: ${var} is not set")
  endif()
endforeach()

set(extra)
if(DEFINED MAIN_BUILD_DIR)
  list(APPEND extra -DDESKMATE_MAIN_BUILD_DIR=${MAIN_BUILD_DIR})
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G Ninja
          -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo ${extra}
  RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "configuring the fuzzer failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} -j2 RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "building the fuzzer failed: ${result}")
endif()

# New inputs go to a scratch corpus; the seeds in the source tree are only read.
set(scratch ${BUILD_DIR}/corpus)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})
set(seeds)
if(DEFINED CORPUS AND EXISTS ${CORPUS})
  set(seeds ${CORPUS})
endif()
execute_process(
  COMMAND ${BUILD_DIR}/${FUZZER} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
          -artifact_prefix=${BUILD_DIR}/ -print_final_stats=1 ${scratch} ${seeds}
  RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "the fuzzer found a fault (exit ${result}); the input is in ${BUILD_DIR}")
endif()
