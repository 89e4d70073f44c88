# Helpers that keep each folder's CMakeLists.txt to a few lines.
#
#   zinth_library(<name> [DEPS <targets>...] [TEST_DEPS <targets>...] [EXCLUDE <regex>]
#                 [TEST_PROPERTIES <ctest properties>...])
#
# builds every *.cpp/*.c of the folder (less *_test.cpp, *_fuzz.cpp and *_main.cpp) into the
# static library zinth_<name>, and every *_test.cpp into the test program <name>_tests, whose
# GoogleTest cases CTest discovers one by one. All tests share the run's private X server.
#
#   zinth_program(<name> SOURCES <files>... [DEPS <targets>...])
#   zinth_fuzz_target(<name> SOURCES <files>... [DEPS <targets>...] [CORPUS <dir>] [RUNS <n>])
#
# A fuzz target built with clang and ZINTH_FUZZ=ON is a libFuzzer binary; otherwise it links
# the project's replay driver, and a test replays its corpus plus <n> seeded mutations.

function(zinth_test_properties)
  set(props FIXTURES_REQUIRED xvfb
            ENVIRONMENT "ZINTH_XVFB_STATE=${ZINTH_XVFB_STATE};ZINTH_SOURCE_HOME=${ZINTH_HOME_SOURCE};ZINTH_TEST_BIN=${CMAKE_BINARY_DIR}/bin"
            ENVIRONMENT_MODIFICATION "DISPLAY=unset:")
  set(ZINTH_TEST_PROPS ${props} PARENT_SCOPE)
endfunction()

function(zinth_library name)
  cmake_parse_arguments(Z "" "" "DEPS;TEST_DEPS;EXCLUDE;TEST_PROPERTIES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "(_test|_fuzz|_main)\\.(cpp|c)$")
  if(Z_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${Z_EXCLUDE}")
  endif()
  if(srcs)
    add_library(zinth_${name} STATIC ${srcs})
    target_link_libraries(zinth_${name} PUBLIC ${Z_DEPS})
  else()
    add_library(zinth_${name} INTERFACE)
    target_link_libraries(zinth_${name} INTERFACE ${Z_DEPS})
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE zinth_${name} ${Z_TEST_DEPS} zinth_testsupport
                          GTest::gmock GTest::gtest_main Threads::Threads)
    zinth_test_properties()
    gtest_discover_tests(${name}_tests
      DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
      PROPERTIES ${ZINTH_TEST_PROPS} LABELS ${name} ${Z_TEST_PROPERTIES})
  endif()
endfunction()

function(zinth_program name)
  cmake_parse_arguments(Z "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${Z_SOURCES})
  target_link_libraries(${name} PRIVATE ${Z_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

function(zinth_fuzz_target name)
  cmake_parse_arguments(Z "" "CORPUS;RUNS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${Z_SOURCES})
  target_link_libraries(${name} PRIVATE ${Z_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(ZINTH_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE zinth_fuzzdriver)
    if(NOT Z_RUNS)
      set(Z_RUNS 2000)
    endif()
    set(corpus)
    if(Z_CORPUS)
      set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${Z_CORPUS})
    endif()
    add_test(NAME ${name}_replay COMMAND ${name} -runs=${Z_RUNS} ${corpus})
    set_tests_properties(${name}_replay PROPERTIES LABELS fuzz TIMEOUT 300)
  endif()
endfunction()
