# Compiler and linker settings that decide how long a build takes, for every target: the linker,
# the amount of debug information and the compiler's memory management.

# The fastest linker the compiler can drive: mold, then lld (scripts/deps.sh installs mold), else
# the compiler's default. The GNU linker takes several times longer on our sanitizer builds'
# executables, which are hundreds of megabytes.
set(FIELDLARK_LINKER "" CACHE STRING "Linker for -fuse-ld= (mold, lld, bfd, gold); empty picks mold or lld when the compiler can use it")
if(NOT FIELDLARK_LINKER)
  include(CheckLinkerFlag)
  foreach(candidate IN ITEMS mold lld)
    string(TOUPPER ${candidate} upper)
    check_linker_flag(CXX -fuse-ld=${candidate} FIELDLARK_LINKER_${upper}_WORKS)
    if(FIELDLARK_LINKER_${upper}_WORKS)
      set(FIELDLARK_LINKER ${candidate} CACHE STRING "" FORCE)
      break()
    endif()
  endforeach()
endif()
if(FIELDLARK_LINKER)
  message(STATUS "Linker: ${FIELDLARK_LINKER}")
  add_link_options(-fuse-ld=${FIELDLARK_LINKER})
  if(FIELDLARK_LINKER STREQUAL "mold")
    # mold otherwise returns while a child process of its own still finishes the output: the
    # build's job count would no longer bound the processes running, and the time spent would be
    # missing from the build's CPU time.
    add_link_options(-Wl,--no-fork)
  endif()
else()
  message(STATUS "Linker: the compiler's default")
endif()

# The sanitizer build keeps line tables only (-g1): AddressSanitizer's and gdb's stack traces still
# name file and line, while objects shrink by half and compile and link faster. Its reports read
# the line tables from the executable itself, which rules out -gsplit-dwarf there (its traces lose
# their file and line). FIELDLARK_DEBUG_INFO=full brings back variables and types for a debugger.
if(FIELDLARK_SANITIZE)
  set(default_debug_info lines)
else()
  set(default_debug_info full)
endif()
set(FIELDLARK_DEBUG_INFO ${default_debug_info} CACHE STRING "Debug information of Debug and RelWithDebInfo builds: lines or full")
set_property(CACHE FIELDLARK_DEBUG_INFO PROPERTY STRINGS lines full)
if(FIELDLARK_DEBUG_INFO STREQUAL "lines")
  add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
elseif(NOT FIELDLARK_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "FIELDLARK_DEBUG_INFO is lines or full, not '${FIELDLARK_DEBUG_INFO}'")
endif()

# GCC collects its own garbage each time its heap has grown past a threshold (128 MiB by default),
# and a unity batch of our code passes it many times over: the collections took a tenth of a
# batch's compile time. From 512 MiB on it collects rarely, for about 200 MB more per compiler.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(--param=ggc-min-heapsize=524288)
endif()
