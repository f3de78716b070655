# Builds the items-section fuzzer with clang in its own build tree and runs it for a short while
# on the seed corpus. Called by CTest:
#   cmake -DCLANGXX=... -DSOURCE_DIR=... -DBUILD_DIR=... -DCORPUS=... -DSECONDS=20 -P run-fuzzer.cmake
# FUZZER names the program (default: the items-section fuzzer).
if(NOT DEFINED FUZZER)
  set(FUZZER hfd_items_fuzzer)
endif()
foreach(var CLANGXX SOURCE_DIR BUILD_DIR CORPUS SECONDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run-fuzzer.cmake: ${var} is not set")
  endif()
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G Ninja
          -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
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
execute_process(
  COMMAND ${BUILD_DIR}/${FUZZER} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048
          -artifact_prefix=${BUILD_DIR}/ -print_final_stats=1 ${scratch} ${CORPUS}
  RESULT_VARIABLE result)
if(result)
  message(FATAL_ERROR "the fuzzer found a fault (exit ${result}); the input is in ${BUILD_DIR}")
endif()
