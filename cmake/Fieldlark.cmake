# Helpers that give every target of ours the same warnings, include root and precompiled headers.

# Unity builds: each library's sources compile in batches of this many files per translation unit,
# so the code that headers instantiate (nlohmann-json, std::function, the platform's templates) is
# compiled once per batch rather than once per file. File-local names (anonymous namespaces,
# statics) of one library therefore share a translation unit and must not clash: give a file-local
# helper a name specific to its file. FIELDLARK_UNITY=OFF compiles every file alone, which also
# proves that each one includes what it uses.
option(FIELDLARK_UNITY "Compile each library's sources in batches (unity build)" ON)
set(FIELDLARK_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity batch")

set(FIELDLARK_PCH_HEADERS
  <string> <vector> <map> <memory> <functional> <optional> <mutex> <nlohmann/json.hpp>)

function(fieldlark_apply_common target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # GCC 12 (Debian 12's compiler), once it inlines std::string's own copies at -O2 and above,
  # reports overflows in ordinary concatenations and assignments (-Warray-bounds,
  # -Wstringop-overflow, -Wrestrict: its bugs 105329 and 105651), in whichever files its inlining
  # happens to pick. Optimised builds there leave those three out; Debug builds keep them and run
  # every test under AddressSanitizer, which checks the same thing for real.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE
      "$<$<NOT:$<CONFIG:Debug>>:-Wno-array-bounds;-Wno-stringop-overflow;-Wno-restrict>")
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_precompile_headers(${target} PRIVATE ${FIELDLARK_PCH_HEADERS})
  if(FIELDLARK_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${FIELDLARK_UNITY_BATCH_SIZE})
  endif()
endfunction()

# fieldlark_library(name [SOURCE_ROOT root] DIRS dir... DEPS dep...)
# A static library built from every .cpp file in the given folders (relative to SOURCE_ROOT, by
# default the calling CMakeLists' folder).
function(fieldlark_library name)
  cmake_parse_arguments(ARG "" "SOURCE_ROOT" "DIRS;DEPS" ${ARGN})
  if(NOT ARG_SOURCE_ROOT)
    set(ARG_SOURCE_ROOT ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${ARG_SOURCE_ROOT}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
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

# fieldlark_test(name DIR dir DEPS dep...)
# One GoogleTest executable from every .cpp in the folder, registered with CTest.
function(fieldlark_test name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  fieldlark_apply_common(${name})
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
