# Shared helpers for components, tests and benchmarks.
include_guard(GLOBAL)

# Our own code builds with every warning, and a warning fails the build.
function(deskmate_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# deskmate_add_component(<target> ALIAS <Name> [STATIC|SHARED|MODULE] [AUTOMOC]
#                        SOURCES ... [PUBLIC deps...] [PRIVATE deps...])
# One component library: the target, its alias Deskmate::<Name>, include/ as its public headers
# and src/ as its private ones (each where the folder exists), our warnings, and only what the
# code marks for export visible outside a shared library.
function(deskmate_add_component target)
  cmake_parse_arguments(ARG "STATIC;SHARED;MODULE;AUTOMOC" "ALIAS" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(NOT ARG_ALIAS)
    message(FATAL_ERROR "deskmate_add_component(${target}): ALIAS is required")
  endif()
  set(type STATIC)
  if(ARG_SHARED)
    set(type SHARED)
  elseif(ARG_MODULE)
    set(type MODULE)
  endif()
  add_library(${target} ${type} ${ARG_SOURCES})
  if(NOT type STREQUAL "MODULE")
    add_library(Deskmate::${ARG_ALIAS} ALIAS ${target})
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  endif()
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  deskmate_target_warnings(${target})
  set_target_properties(${target} PROPERTIES C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden
                                             VISIBILITY_INLINES_HIDDEN ON)
  if(ARG_AUTOMOC)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# Adds the component folders in the order given. A folder named here must be there: a missing
# one is a configuration error, never a silently smaller build.
function(deskmate_add_components)
  foreach(component IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${component}/CMakeLists.txt)
      message(FATAL_ERROR "Component folder ${component}/ (or its CMakeLists.txt) is missing")
    endif()
    add_subdirectory(${component})
  endforeach()
endfunction()

# deskmate_add_test(<name> LABEL unit|integration|gui SOURCES ... LIBS ... [ENV ...] [LOCK <name>])
# One GoogleTest program; each test case becomes one CTest test carrying the label. LOCK names a
# resource outside the test's own folders that its cases share, so CTest runs them one at a time.
function(deskmate_add_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT;LOCK" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT ARG_LABEL)
    message(FATAL_ERROR "deskmate_add_test(${name}): LABEL is required")
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  find_package(GTest REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Deskmate::TestSupport GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  deskmate_target_warnings(${name})
  target_compile_definitions(${name} PRIVATE DESKMATE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             DESKMATE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(env ${ARG_ENV})
  if(ARG_LABEL STREQUAL "gui")
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  set(lock)
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${lock} LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# deskmate_add_benchmark(<name> SOURCES ... LIBS ... [FLOORS ... [FLOOR_LIBS ...]])
# One Google Benchmark program in build/bench. FLOORS are the bare implementations our code is
# compared with: they go to a library of their own, built at -O3 whatever the build type, that
# links none of our code (only FLOOR_LIBS, e.g. OpenCV), so a floor can never call what it
# measures.
function(deskmate_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;FLOORS;FLOOR_LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  deskmate_target_warnings(${name})
  if(ARG_FLOORS)
    add_library(${name}_floors STATIC ${ARG_FLOORS})
    target_compile_options(${name}_floors PRIVATE -O3)
    deskmate_target_warnings(${name}_floors)
    target_link_libraries(${name}_floors PUBLIC ${ARG_FLOOR_LIBS})
    target_link_libraries(${name} PRIVATE ${name}_floors)
  endif()
endfunction()

# Adds every folder below <dir> that holds a CMakeLists.txt, descending through the folders that
# hold none (tests/unit/app, tests/unit/app/image), so test folders mirror the source folders at
# any depth.
function(deskmate_add_subfolders dir)
  file(GLOB children LIST_DIRECTORIES true ${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(NOT IS_DIRECTORY ${child})
      continue()
    endif()
    if(EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    else()
      deskmate_add_subfolders(${child})
    endif()
  endforeach()
endfunction()
