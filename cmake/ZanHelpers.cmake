# Shared build helpers: one static library per source folder, one test program per test folder.

set(ZAN_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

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
endfunction()

# zan_add_test_folder(<name> DEPS <targets...>)
# Builds every *_test.cpp of the calling folder into one GoogleTest program and registers its cases.
function(zan_add_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${ZAN_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    ZAN_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    ZAN_SHARED_DECKS="${PROJECT_SOURCE_DIR}/../shared/data/decks")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
