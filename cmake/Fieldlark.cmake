# Helpers that give every target of ours the same warnings, include root, precompiled header and
# unity batches.

# Unity builds: each target's sources compile in batches of this many files per translation unit,
# so the code that headers instantiate (nlohmann-json, std::function, gtest, the platform's
# templates) is compiled once per batch rather than once per file. File-local names (anonymous
# namespaces, statics) of one target therefore share a translation unit and must not clash: give a
# file-local helper a name specific to its file.
option(FIELDLARK_UNITY "Compile each target's sources in batches (unity build)" ON)
set(FIELDLARK_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity batch")

# Precompiled headers: the standard and third-party headers that most of our files use. One header
# is built for the libraries and programs and one for the tests (which add GoogleTest, cpp-httplib
# and <regex>), each once per build by a target of its own that the others reuse: a header per
# target cost as much to build as it saved. Every user of a shared header must be compiled with the
# same flags and the same definitions of the macros its headers test; the tests therefore all
# see cpp-httplib's definitions. -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DFIELDLARK_UNITY=OFF compiles
# every file alone and with only its own includes, which shows any file that misses an include.
set(FIELDLARK_PCH_HEADERS
  <algorithm> <atomic> <chrono> <filesystem> <functional> <map> <memory> <mutex> <optional> <set>
  <sstream> <string> <string_view> <thread> <variant> <vector> <nlohmann/json.hpp>)
set(FIELDLARK_TEST_PCH_HEADERS ${FIELDLARK_PCH_HEADERS} <regex> <gtest/gtest.h> <httplib.h>)
set(FIELDLARK_TEST_PCH_DEPS GTest::gtest PkgConfig::HTTPLIB)

# Warnings and include root, shared by our targets and the owners of the precompiled headers.
function(fieldlark_apply_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # GCC 12 (Debian 12's compiler), once it inlines std::string's own copies at -O2 and above,
  # reports overflows in ordinary concatenations and assignments (-Warray-bounds,
  # -Wstringop-overflow, -Wstringop-overread, -Wrestrict: its bugs 105329 and 105651), in
  # whichever files its inlining happens to pick. Optimised builds there leave those four out;
  # Debug builds keep them and run every test under AddressSanitizer, which checks the same thing
  # for real.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE
      "$<$<NOT:$<CONFIG:Debug>>:-Wno-array-bounds;-Wno-stringop-overflow;-Wno-stringop-overread;-Wno-restrict>")
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# fieldlark_pch_owner(name HEADERS header... DEPS dep...)
# A target that only builds a precompiled header for others to reuse.
function(fieldlark_pch_owner name)
  cmake_parse_arguments(ARG "" "" "HEADERS;DEPS" ${ARGN})
  set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// Compiles nothing: its target builds a precompiled header.\n")
  add_library(${name} OBJECT ${stub})
  fieldlark_apply_flags(${name})
  target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json ${ARG_DEPS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()

fieldlark_pch_owner(fieldlark_pch HEADERS ${FIELDLARK_PCH_HEADERS})
if(FIELDLARK_TESTS)
  fieldlark_pch_owner(fieldlark_test_pch HEADERS ${FIELDLARK_TEST_PCH_HEADERS} DEPS ${FIELDLARK_TEST_PCH_DEPS})
endif()

# fieldlark_apply_common(target [PCH owner])
# Flags, the shared precompiled header (fieldlark_pch unless another owner is named) and unity
# batches.
function(fieldlark_apply_common target)
  cmake_parse_arguments(ARG "" "PCH" "" ${ARGN})
  if(NOT ARG_PCH)
    set(ARG_PCH fieldlark_pch)
  endif()
  fieldlark_apply_flags(${target})
  target_precompile_headers(${target} REUSE_FROM ${ARG_PCH})
  if(FIELDLARK_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${FIELDLARK_UNITY_BATCH_SIZE})
  endif()
endfunction()

# fieldlark_sources(out recurse root dir...)
# Every .cpp file in the given folders of root, with their sub-folders when recurse is true.
function(fieldlark_sources out recurse root)
  set(sources)
  foreach(dir IN LISTS ARGN)
    if(recurse)
      file(GLOB_RECURSE dir_sources CONFIGURE_DEPENDS ${root}/${dir}/*.cpp)
    else()
      file(GLOB dir_sources CONFIGURE_DEPENDS ${root}/${dir}/*.cpp)
    endif()
    list(APPEND sources ${dir_sources})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# fieldlark_library(name [RECURSE] [SOURCE_ROOT root] DIRS dir... [EXCLUDE dir...] DEPS dep...)
# A static library built from every .cpp file in the given folders (relative to SOURCE_ROOT, by
# default the calling CMakeLists' folder); with RECURSE, their sub-folders too, except those
# under an EXCLUDE folder (a sub-folder that is a target of its own).
function(fieldlark_library name)
  cmake_parse_arguments(ARG "RECURSE" "SOURCE_ROOT" "DIRS;EXCLUDE;DEPS" ${ARGN})
  if(NOT ARG_SOURCE_ROOT)
    set(ARG_SOURCE_ROOT ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  fieldlark_sources(sources "${ARG_RECURSE}" ${ARG_SOURCE_ROOT} ${ARG_DIRS})
  foreach(dir IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${ARG_SOURCE_ROOT}/(\\./)?${dir}/")
  endforeach()
  if(NOT sources)
    # A folder whose code has not landed yet still gives a target others can name.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE nlohmann_json::nlohmann_json Threads::Threads ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  fieldlark_apply_common(${name})
  target_link_libraries(${name} PUBLIC nlohmann_json::nlohmann_json Threads::Threads ${ARG_DEPS})
endfunction()

# fieldlark_test(name DIRS dir... DEPS dep...)
# One GoogleTest executable from every .cpp in the folders and their sub-folders, each of its tests
# registered with CTest under its own name.
function(fieldlark_test name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  fieldlark_sources(sources TRUE ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_DIRS})
  if(NOT sources)
    return()
  endif()
  # Every test program lets its workers finish before its statics go (harness/WorkersFinishFirst.cpp).
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/harness/WorkersFinishFirst.cpp)
  fieldlark_apply_common(${name} PCH fieldlark_test_pch)
  target_link_libraries(${name} PRIVATE ${FIELDLARK_TEST_PCH_DEPS})
  if(FIELDLARK_UNITY)
    # Test fixtures live in anonymous namespaces; inside a unity batch GCC takes the included test
    # files for headers and warns about every test class derived from such a fixture.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock ${ARG_DEPS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# fieldlark_bench(name SOURCES src... DEPS dep...)
function(fieldlark_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  fieldlark_apply_common(${name})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_DEPS})
endfunction()
