# One static library per folder (all .cpp below it but tests and benchmarks), and one test
# program per folder (all *_test.cpp below it), so a folder grows by adding files, not by
# editing CMake.

# With RV_UNITY a target's sources compile together, many files at a time: the shared headers
# are read, and their templates compiled, once per group rather than once per file. Files go
# folder by folder (a folder's own files before its sub-folders'), so a group holds neighbours.
option(RV_UNITY "Compile each target's sources in groups of many files" OFF)
set(RV_UNITY_GROUP_FILES 16 CACHE STRING "Files per group when RV_UNITY is on")
# The same groups with their files in the opposite order: what comes before a file in its group
# in one tree comes after it in the other, so a name a file only has from a file before it
# fails in one of the two trees (scripts/test.sh's sanitizer tree).
option(RV_UNITY_REVERSED "Include each RV_UNITY group's files last first" OFF)
# GoogleTest's header precompiled once per test program. Every test file includes it itself, so
# a test file still compiles as it would alone (scripts/compile_alone.py uses it).
option(RV_TEST_PCH "Precompile <gtest/gtest.h> for the test programs" OFF)

function(rv_unity_groups target)
  if(NOT RV_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  # "folder//name" sorts a folder's own files before its sub-folders' ('/' precedes letters).
  set(ordered "")
  foreach(source IN LISTS sources)
    get_filename_component(folder "${source}" DIRECTORY)
    get_filename_component(name "${source}" NAME)
    list(APPEND ordered "${folder}//${name}")
  endforeach()
  list(SORT ordered)
  # As few groups as the size allows, of even sizes.
  list(LENGTH ordered files)
  math(EXPR groups "(${files} + ${RV_UNITY_GROUP_FILES} - 1) / ${RV_UNITY_GROUP_FILES}")
  math(EXPR per_group "(${files} + ${groups} - 1) / ${groups}")
  set(count 0)
  set(in_order "")
  foreach(entry IN LISTS ordered)
    string(REPLACE "//" "/" source "${entry}")
    math(EXPR part "${count} / ${per_group}")
    set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "part_${part}")
    math(EXPR count "${count} + 1")
    list(APPEND in_order "${source}")
  endforeach()
  if(RV_UNITY_REVERSED)
    # A group's files are included in the target's order of sources.
    list(REVERSE in_order)
    set_property(TARGET ${target} PROPERTY SOURCES ${in_order})
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# The folders of src/ are layers, each built on those before it. A layer's include root, in the
# build folder, holds links to its own folder and those before it only: `#include "app/..."`
# from storage finds nothing.
set(RV_LAYERS domain storage app desktop)

function(rv_layer_root layer out)
  list(FIND RV_LAYERS "${layer}" rank)
  if(rank LESS 0)
    message(FATAL_ERROR "${layer} is not one of the layers (${RV_LAYERS})")
  endif()
  set(root "${PROJECT_BINARY_DIR}/layers/${layer}")
  file(MAKE_DIRECTORY "${root}")
  foreach(index RANGE ${rank})
    list(GET RV_LAYERS ${index} shown)
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${shown}" "${root}/${shown}" SYMBOLIC)
  endforeach()
  set(${out} "${root}" PARENT_SCOPE)
endfunction()

function(rv_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$|_bench\\.cpp$|/main\\.cpp$")
  get_filename_component(layer "${dir}" NAME)
  rv_layer_root(${layer} root)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${root}")
    target_link_libraries(${name} PUBLIC ${ARGN})
    rv_unity_groups(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${root}")
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# Definitions seen by the library and by everything that links it.
function(rv_definitions name)
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_compile_definitions(${name} INTERFACE ${ARGN})
  else()
    target_compile_definitions(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# rv_tests(<name> <dir> <libs...>): every *_test.cpp below dir goes into one test program
# <name>, so a folder's tests link once. Test names must be unique across the folder (gtest
# refuses a repeated Suite.Name); helpers stay in each file's anonymous namespace.
function(rv_tests name dir)
  if(NOT RV_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${dir}/*_test.cpp")
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${tests})
  rv_unity_groups(${name})
  if(RV_TEST_PCH)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h>)
  endif()
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  if(RV_TEST_SHARDS GREATER 0)
    # A sanitizer build spends seconds starting each of its large programs: the program runs
    # whole, split by gtest into this many parts that CTest runs side by side.
    math(EXPR last "${RV_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}.part${shard} COMMAND ${name})
      set_tests_properties(${name}.part${shard} PROPERTIES ENVIRONMENT
        "RV_SOURCE_DIR=${PROJECT_SOURCE_DIR};GTEST_TOTAL_SHARDS=${RV_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "RV_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
