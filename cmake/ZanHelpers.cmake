# Shared build helpers: one static library per source folder, one test program per test folder.

set(ZAN_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
# GCC 12 reports -Wrestrict, -Wstringop-overflow, -Wstringop-overread and -Warray-bounds inside
# libstdc++'s std::string copies where the optimiser inlines them (GCC bugs 105329, 105651): which
# lines it reports moves with inlining and unity batching, so with warnings as errors a new file
# elsewhere can fail the build. Those four are left to GCC 13 and later and to the clang build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND ZAN_WARNINGS -Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds)
endif()

# zan_add_library(<name> DEPS <targets...>)
# Builds every .cpp of the calling folder into the static library <name>.
function(zan_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${ZAN_WARNINGS})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(ZAN_PCH AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/instantiate)
    zan_precompile_headers(${name})
  endif()
endfunction()

# Libraries with one unit per equation count parse the same standard headers (and, where the
# folder's own files include them, the same Eigen modules) in every unit: a precompiled header per
# library parses them once.
option(ZAN_PCH "Precompiled standard headers for the libraries with per-N units" ON)
# ccache reuses the units compiled against a precompiled header only with this sloppiness.
if(ZAN_PCH AND ZAN_CCACHE AND NOT ZAN_LAUNCHER_GIVEN)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros ${ZAN_CCACHE})
endif()
set(ZAN_PCH_STANDARD <algorithm> <array> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <exception>
                     <functional> <limits> <map> <memory> <set> <stdexcept> <string> <string_view> <utility>
                     <vector>)

# zan_pch_entries(<out> <headers>...)
# The entries of a precompiled header: a project header as written in an #include "..." (e.g.
# deck/reader.hpp), a system header in angle brackets as given (e.g. <QLabel>).
function(zan_pch_entries out)
  set(entries)
  foreach(header ${ARGN})
    if(header MATCHES "^<")
      list(APPEND entries ${header})
    else()
      list(APPEND entries "\"${header}\"")
    endif()
  endforeach()
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

# zan_precompile_headers(<target> [<project headers>...])
# The standard headers, the Eigen modules the folder's own files include and the given project
# headers (see zan_pch_entries), precompiled once for the target.
function(zan_precompile_headers name)
  set(headers ${ZAN_PCH_STANDARD})
  file(GLOB_RECURSE own ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(file ${own})
    file(STRINGS ${file} lines REGEX "^#include <Eigen/[A-Za-z]+>")
    foreach(line ${lines})
      string(REGEX REPLACE "^#include (<Eigen/[A-Za-z]+>).*" "\\1" header "${line}")
      list(APPEND headers ${header})
    endforeach()
  endforeach()
  zan_pch_entries(given ${ARGN})
  list(APPEND headers ${given})
  list(REMOVE_DUPLICATES headers)
  target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# zan_precompile_project_headers(<target> <project headers>...)
# Adds the library's most included project headers to its precompiled header (one is made when the
# library has none): units that each parse the same large headers parse them once per library.
function(zan_precompile_project_headers name)
  if(NOT ZAN_PCH)
    return()
  endif()
  get_target_property(existing ${name} PRECOMPILE_HEADERS)
  if(existing)
    zan_pch_entries(headers ${ARGN})
    target_precompile_headers(${name} PRIVATE ${headers})
  else()
    zan_precompile_headers(${name} ${ARGN})
  endif()
endfunction()

# Libraries of many small N-free units compile them in batches (one unit including several source
# files): the shared headers are parsed and their inline functions compiled once per batch.
option(ZAN_UNITY "Unity builds (batches of source files) for the libraries that ask for them" ON)

# zan_unity_build(<target> <batch size>)
# Compiles the target's own source files in batches of the given size; the generated per-N units
# stay units of their own (zan_instantiate keeps them out of the batches).
function(zan_unity_build name batch)
  if(ZAN_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  endif()
endfunction()

# Test code is compiled with light optimisation: it holds fixtures and checks, and the simulator
# code it calls comes optimised from the libraries; -O3 with debug information made the test units
# the slowest of the build.
set(ZAN_TEST_OPTIMISE "$<$<CONFIG:RelWithDebInfo,Release>:-O1>")

# The test programs compile their files in batches of this many (one unit including several test
# files) over one precompiled header of GoogleTest and the standard headers most tests include: the
# shared headers are parsed, and their inline functions compiled, once per batch instead of once
# per file, and GoogleTest is parsed once for all test programs.
set(ZAN_TEST_BATCH 16 CACHE STRING "Test files per unit of a test program (with ZAN_UNITY)")
set(ZAN_TEST_PCH <gtest/gtest.h> <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
                 <filesystem> <fstream> <functional> <limits> <map> <memory> <optional> <set> <sstream>
                 <stdexcept> <string> <utility> <vector>)

# The target that holds the test programs' precompiled header, made once: compiled with the flags
# every test program has (the warnings, OpenMP, GoogleTest's definitions), so that each can use it.
function(zan_test_precompiled_header)
  if(TARGET zan_test_pch)
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/zan_test_pch.cpp CONTENT "// The test programs' precompiled header.\n")
  add_library(zan_test_pch OBJECT ${CMAKE_BINARY_DIR}/zan_test_pch.cpp)
  target_compile_options(zan_test_pch PRIVATE ${ZAN_WARNINGS} ${ZAN_TEST_OPTIMISE})
  target_link_libraries(zan_test_pch PRIVATE GTest::gtest OpenMP::OpenMP_CXX)
  target_precompile_headers(zan_test_pch PRIVATE ${ZAN_TEST_PCH})
endfunction()

# zan_add_test_folder(<name> DEPS <targets...> [SEPARATE <files...>])
# Builds every *_test.cpp of the calling folder into one GoogleTest program and registers its cases.
# SEPARATE names the files compiled as units of their own, outside the batches: files whose
# file-local names (anonymous namespaces, static functions) clash with those of another file. A
# test file keeps its helpers in a namespace named after it; scripts/check-test-names.py reports
# the names that would reach another file of a batch.
function(zan_add_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS;SEPARATE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${ZAN_WARNINGS} ${ZAN_TEST_OPTIMISE})
  target_compile_definitions(${name} PRIVATE
    ZAN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZAN_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ZAN_SHARED_DECKS="${PROJECT_SOURCE_DIR}/../shared/data/decks")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  if(ZAN_PCH)
    zan_test_precompiled_header()
    target_precompile_headers(${name} REUSE_FROM zan_test_pch)
  endif()
  if(ZAN_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZAN_TEST_BATCH})
    foreach(file ${ARG_SEPARATE})
      if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
        message(FATAL_ERROR "zan_add_test_folder(${name}): SEPARATE names ${file}, which does not exist")
      endif()
      set_source_files_properties(${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# zan_add_case(<family>/<case> RESTART_REPORT <n> [DECK <file>] [RTOL <tolerance>])
# Registers a whole case of tests/cases/<family>/<case> as chained tests: the run, its summary
# against the committed "reference_summary.csv" of the case folder, a second run writing restart
# files every <n> reports, a run resumed from the restart file of report <n>, and the resumed
# summary against the first run. The deck is case.dat unless DECK names another file of the folder;
# the tolerance is relative (default 1e-6). Outputs go to <build>/cases/<family>/<case>/.
function(zan_add_case case)
  cmake_parse_arguments(ARG "" "DECK;RESTART_REPORT;RTOL" "" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/tests/cases/${case})
  set(deck case.dat)
  if(ARG_DECK)
    set(deck ${ARG_DECK})
  endif()
  set(rtol 1e-6)
  if(ARG_RTOL)
    set(rtol ${ARG_RTOL})
  endif()
  if(NOT ARG_RESTART_REPORT MATCHES "^[1-9][0-9]?[0-9]?[0-9]?$")
    message(FATAL_ERROR "zan_add_case(${case}): RESTART_REPORT must be a report number from 1 to 9999")
  endif()
  foreach(file ${deck} reference_summary.csv)
    if(NOT EXISTS ${dir}/${file})
      message(FATAL_ERROR "zan_add_case(${case}): ${dir}/${file} does not exist")
    endif()
  endforeach()

  # Restart files are named after the report with four digits.
  set(report "000${ARG_RESTART_REPORT}")
  string(LENGTH ${report} length)
  math(EXPR start "${length} - 4")
  string(SUBSTRING ${report} ${start} 4 report)

  set(out ${CMAKE_BINARY_DIR}/cases/${case})
  file(MAKE_DIRECTORY ${out})
  string(REPLACE "/" "." name "case.${case}")
  set(zansim $<TARGET_FILE:zansim> ${dir}/${deck} --threads 1 --verbose 0)
  set(compare ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/compare-case.py --rtol ${rtol})

  # Outputs of an earlier ctest run are removed first, so that none can stand in for a failed run.
  set(outputs ${out}/restart_${report}.rst)
  foreach(run full restart resumed)
    foreach(suffix _summary.csv _masses.csv _wellcomp.csv .sres.h5)
      list(APPEND outputs ${out}/${run}${suffix})
    endforeach()
  endforeach()
  add_test(NAME ${name}.clean COMMAND ${CMAKE_COMMAND} -E rm -f ${outputs})
  add_test(NAME ${name}.run COMMAND ${zansim} --out ${out}/full)
  add_test(NAME ${name}.reference COMMAND ${compare} ${dir}/reference_summary.csv ${out}/full_summary.csv)
  add_test(NAME ${name}.write_restart
           COMMAND ${zansim} --out ${out}/restart --write-restart ${ARG_RESTART_REPORT} --keep-restarts)
  # The resumed run must say where it resumed; an error message fails it whatever the exit code.
  add_test(NAME ${name}.restart
           COMMAND ${zansim} --verbose 1 --out ${out}/resumed --restart ${out}/restart_${report}.rst)
  add_test(NAME ${name}.continued COMMAND ${compare} ${out}/full_summary.csv ${out}/resumed_summary.csv)
  set_tests_properties(${name}.clean PROPERTIES FIXTURES_SETUP ${name}.clean)
  set_tests_properties(${name}.run PROPERTIES FIXTURES_REQUIRED ${name}.clean FIXTURES_SETUP ${name}.full)
  set_tests_properties(${name}.reference PROPERTIES FIXTURES_REQUIRED ${name}.full)
  set_tests_properties(${name}.write_restart PROPERTIES FIXTURES_REQUIRED ${name}.clean
                                                       FIXTURES_SETUP ${name}.restart_files)
  set_tests_properties(${name}.restart PROPERTIES
    FIXTURES_REQUIRED ${name}.restart_files FIXTURES_SETUP ${name}.resumed
    PASS_REGULAR_EXPRESSION "restart: resumed from .*restart_${report}[.]rst at t = [^ ]+ d [(]report ${ARG_RESTART_REPORT};"
    FAIL_REGULAR_EXPRESSION "ERROR")
  set_tests_properties(${name}.continued PROPERTIES FIXTURES_REQUIRED "${name}.full;${name}.resumed")
endfunction()
