# Helpers that keep each folder's CMakeLists.txt to a few lines.
#
#   zinth_library(<name> [DEPS <targets>...] [TEST_DEPS <targets>...] [EXCLUDE <regex>]
#                 [TEST_PROPERTIES <ctest properties>...] [ALONE <files>...] [OPTIMIZED <files>...])
#
# builds every *.cpp/*.c of the folder (less *_test.cpp, *_gui.cpp, *_fuzz.cpp and *_main.cpp) into the
# static library zinth_<name>, and every *_test.cpp into the test program <name>_tests, whose
# GoogleTest cases CTest discovers one by one. All tests share the run's private X server.
# With ZINTH_UNITY (the test command's build) the library and the test program are each compiled a few
# sources at a time, joined into one translation unit (zinth_unity); ALONE names the files of the
# folder that cannot join (they declare what another file of the folder declares differently);
# OPTIMIZED names the test files whose own code does the heavy work (see zinth_test_flags).
#
#   zinth_screen_tests(<name> DEPS <targets>... [SUITES <suite>...] [TIMEOUT <s>] [ALONE <files>...]
#                      [OPTIMIZED <files>...])
#
# builds the folder's *_gui.cpp into <name>_gui_tests: tests that bring up an X server and GL of
# their own per process (they map windows, take the focus, drive the pointer), so they run one
# process per test suite, <name>_gui.<suite> (or one, <name>_gui.Screen, without SUITES).
#
#   zinth_program(<name> SOURCES <files>... [DEPS <targets>...])
#   zinth_fuzz_target(<name> SOURCES <files>... [DEPS <targets>...] [CORPUS <dir>] [RUNS <n>]
#                     [QUIET])
#
# A fuzz target built with clang and ZINTH_FUZZ=ON is a libFuzzer binary; otherwise it links
# the project's replay driver, and a test replays its corpus plus <n> seeded mutations. QUIET
# replays with the readers' standard error silenced (libFuzzer's -close_fd_mask=2: the
# sanitizer still reports). scripts/fuzz runs every target it finds in build-fuzz/fuzz/, from
# the corpus this names (recorded beside the binary as <name>.corpus).
#
#   zinth_uses(LIBRARY|TEST <targets>...)
#
# records what a folder's library and programs (LIBRARY) or its tests (TEST) link, for the
# layering test; the helpers above call it with their DEPS, TEST_DEPS and test links. A folder
# that links a target by hand names it here too.

# The layering: each folder's links, in the order the folders join the build (ZINTH_FOLDERS,
# lowest first). The layering test (testsupport/layering_check.cpp) reads them back from the
# manifest that zinth_write_layering_manifest() writes at the end of the configuration.
function(zinth_uses kind)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  get_property(folders GLOBAL PROPERTY ZINTH_LAYER_FOLDERS)
  if(NOT folder IN_LIST folders)
    set_property(GLOBAL APPEND PROPERTY ZINTH_LAYER_FOLDERS ${folder})
  endif()
  set_property(GLOBAL APPEND PROPERTY ZINTH_USES_${kind}_${folder} ${ARGN})
endfunction()

# Writes the manifest: one line per folder in build order, "<folder> | <library links> |
# <test links>", each link given as the folder that builds it (links to targets from outside
# the tree are left out).
function(zinth_write_layering_manifest file)
  get_property(folders GLOBAL PROPERTY ZINTH_LAYER_FOLDERS)
  set(text "")
  foreach(folder IN LISTS folders)
    set(line "${folder}")
    foreach(kind LIBRARY TEST)
      get_property(uses GLOBAL PROPERTY ZINTH_USES_${kind}_${folder})
      set(used "")
      foreach(target IN LISTS uses)
        if(TARGET ${target})
          get_target_property(imported ${target} IMPORTED)
          if(NOT imported)
            get_target_property(dir ${target} SOURCE_DIR)
            file(RELATIVE_PATH dep ${PROJECT_SOURCE_DIR} ${dir})
            if(NOT dep STREQUAL folder AND NOT dep IN_LIST used)
              list(APPEND used ${dep})
            endif()
          endif()
        endif()
      endforeach()
      list(JOIN used " " used)
      string(APPEND line " | ${used}")
    endforeach()
    string(APPEND text "${line}\n")
  endforeach()
  file(WRITE ${file} "${text}")
endfunction()

# The environment of every test: where the shipped home and the built programs are and, in a
# sanitizer build, the LeakSanitizer suppressions for what Mesa and X keep to the end.
function(zinth_test_environment out)
  set(env "ZINTH_SOURCE_HOME=${ZINTH_HOME_SOURCE}" "ZINTH_TEST_BIN=${CMAKE_BINARY_DIR}/bin")
  if(ZINTH_SANITIZE)
    # print_suppressions=0: tests compare the standard error of the programs they run.
    list(APPEND env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0")
  endif()
  set(${out} "${env}" PARENT_SCOPE)
endfunction()

# gtest_discover_tests hands its PROPERTIES on word by word, which splits a list such as the
# environment (CMake before 3.28): the discovered tests get their environment from a script of
# our own that CTest reads after the list of discovered tests. The tests of the suites given
# (screen tests among a program's other tests) also get what zinth_screen_test_properties gives.
function(zinth_discovered_test_environment target)
  zinth_test_environment(env)
  list(PREPEND env "ZINTH_XVFB_STATE=${ZINTH_XVFB_STATE}")
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  set(text "if(DEFINED ${target}_TESTS)\n"
           "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\n")
  if(ARGN)
    list(JOIN ARGN "|" suites)
    zinth_screen_test_properties(screen)
    list(JOIN screen " " screen)
    string(APPEND text "  foreach(test IN LISTS ${target}_TESTS)\n"
                       "    if(test MATCHES \"^(${suites})\\\\.\")\n"
                       "      set_tests_properties(\${test} PROPERTIES ${screen})\n"
                       "    endif()\n"
                       "  endforeach()\n")
  endif()
  # Tests timed against a peer running in real time (a deck's transport, a card's tape rate):
  # ZINTH_SERIAL_TESTS, set in the folder before its library, lists the beginnings of their
  # names; they run alone, so that tests side by side on the same processors cannot make their
  # frames late.
  if(ZINTH_SERIAL_TESTS)
    list(JOIN ZINTH_SERIAL_TESTS "|" serial)
    string(APPEND text "  foreach(test IN LISTS ${target}_TESTS)\n"
                       "    if(test MATCHES \"^(${serial})\")\n"
                       "      set_tests_properties(\${test} PROPERTIES RUN_SERIAL TRUE)\n"
                       "    endif()\n"
                       "  endforeach()\n")
  endif()
  string(APPEND text "endif()\n")
  file(WRITE ${script} ${text})
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# Screen tests take a slot of the "screens" resource, which the test command (scripts/test)
# sizes to twice the processors, while the other tests, which mostly wait on files, peers and
# child programs, run more at once beside them. Without a resource file (ctest run by hand) the
# slots are not counted. They start first: the longest tests are among them.
function(zinth_screen_test_properties out)
  set(${out} RESOURCE_GROUPS screens:1 COST 1000 PARENT_SCOPE)
endfunction()

# The suites of a folder's screen tests among its other tests: those of its *_gui_test.cpp files.
function(zinth_screen_suites out)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_gui_test.cpp)
  set(suites)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^TEST(_F|_P)?\\([A-Za-z0-9_]+,")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^TEST(_F|_P)?\\(([A-Za-z0-9_]+),.*" "\\2" suite "${line}")
      list(APPEND suites ${suite})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} ${suites} PARENT_SCOPE)
endfunction()

# The properties every discovered test shares (its environment comes from the script above).
function(zinth_test_properties)
  set(ZINTH_TEST_PROPS FIXTURES_REQUIRED xvfb ENVIRONMENT_MODIFICATION "DISPLAY=unset:" PARENT_SCOPE)
endfunction()

# Unity builds: a target's sources are compiled ZINTH_UNITY_BATCH at a time as one translation
# unit, so the headers every file includes (the standard library, GoogleTest, the tree's widest
# headers) are read and their templates compiled once per batch instead of once per file. The
# files given are left to compile on their own.
function(zinth_unity target)
  if(NOT ZINTH_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                        UNITY_BUILD_BATCH_SIZE ${ZINTH_UNITY_BATCH})
  # In a batch each source is an included file, so GCC takes a test fixture in an unnamed
  # namespace for a header's type used by the test classes, and warns: not so in the source.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  endif()
  foreach(file IN LISTS ARGN)
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${file}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# Precompiled GoogleTest header for the test executables: every test file includes it, and
# parsing it was a good part of a test file's compile time. One header, made once (by
# zinth_testpch, with the flags every test program compiles with) and reused by every test
# program; the files compiled at another level (OPTIMIZED) parse the header themselves.
# GCC 12 then reports std::string's inlined copies in optimised test files as out of bounds (the
# known false -Warray-bounds and -Wstringop-overflow/-overread of that compiler's string code,
# which the header's different inlining brings out): off for the test executables there.
function(zinth_test_pch target)
  if(NOT ZINTH_PCH)
    return()
  endif()
  if(NOT TARGET zinth_testpch)
    set(stub ${PROJECT_BINARY_DIR}/testpch.cpp)
    file(CONFIGURE OUTPUT ${stub} CONTENT "// The precompiled GoogleTest header's own unit.\n")
    add_library(zinth_testpch OBJECT ${stub})
    target_link_libraries(zinth_testpch PRIVATE GTest::gmock GTest::gtest Threads::Threads)
    target_precompile_headers(zinth_testpch PRIVATE <gtest/gtest.h>)
    zinth_test_flags(zinth_testpch)
    if(ZINTH_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(zinth_testpch PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM zinth_testpch)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow
                           -Wno-stringop-overread)
  endif()
endfunction()

# Precompiled standard headers for everything else the build compiles (the libraries, the
# programs, the fuzz targets, the benchmarks): each translation unit otherwise parses the same
# few dozen standard headers, a third of a library batch's time. A precompiled header carries the
# code generation options it was made with into the inline functions it holds, so one is made for
# each set of such options among the targets (their own -O, -f and -m options and those their
# links hand on), by zinth_pch_<n>, and every target with that set reuses it. A target whose
# options this cannot read (a generator expression other than a language test) parses the headers
# itself. The benchmarks' header adds Google Benchmark's.
set(ZINTH_PCH_STANDARD <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib>
    <cstring> <filesystem> <fstream> <functional> <map> <memory> <mutex> <set> <sstream> <string>
    <thread> <vector> <unistd.h>)

# The options of <target> and of what it links, transitively, that change the code the compiler
# makes: into <out>, or NOTFOUND when one cannot be read.
function(zinth_codegen_options target out)
  set(seen)
  set(todo ${target})
  set(options)
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      list(APPEND todo ${aliased})
      continue()
    endif()
    set(props INTERFACE_COMPILE_OPTIONS INTERFACE_LINK_LIBRARIES)
    if(t STREQUAL target)
      list(APPEND props COMPILE_OPTIONS LINK_LIBRARIES)
    endif()
    foreach(prop IN LISTS props)
      get_target_property(values ${t} ${prop})
      if(NOT values)
        continue()
      endif()
      foreach(v IN LISTS values)
        if(prop MATCHES "LINK_LIBRARIES$")
          if(v MATCHES "^\\$<LINK_ONLY:(.*)>$")
            set(v ${CMAKE_MATCH_1})
          endif()
          if(NOT v MATCHES "[$<>]" AND TARGET ${v})
            list(APPEND todo ${v})
          elseif(v MATCHES "::")
            # An imported target of another folder, out of sight here.
            set(${out} NOTFOUND PARENT_SCOPE)
            return()
          endif()
          continue()
        endif()
        # Warnings, and the macros of other libraries, do not change the standard headers' code;
        # -pthread does (it defines a macro they read).
        string(REGEX REPLACE "^\\$<\\$<COMPILE_LANGUAGE:CXX>:(.*)>$" "\\1" plain "${v}")
        if(plain MATCHES "^-[WD]" OR plain MATCHES "^SHELL:-Xcompiler")
          continue()
        elseif(plain MATCHES "^-(O|f|m|g|pthread|std)" OR plain MATCHES "-pthread>$")
          list(APPEND options ${v})
        else()
          set(${out} NOTFOUND PARENT_SCOPE)
          return()
        endif()
      endforeach()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES options)
  set(${out} "${options}" PARENT_SCOPE)
endfunction()

# The translation units <target> compiles from C++ sources: each batch of a unity build, and
# each source that stays out of one.
function(zinth_cxx_units target out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(unity ${target} UNITY_BUILD)
  get_target_property(batch ${target} UNITY_BUILD_BATCH_SIZE)
  get_target_property(dir ${target} SOURCE_DIR)
  set(joined 0)
  set(alone 0)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.(cpp|cxx|cc)$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${dir}/${source})
    endif()
    get_property(skip SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION)
    if(unity AND NOT skip)
      math(EXPR joined "${joined} + 1")
    else()
      math(EXPR alone "${alone} + 1")
    endif()
  endforeach()
  if(joined AND batch)
    math(EXPR joined "(${joined} + ${batch} - 1) / ${batch}")
  endif()
  math(EXPR units "${joined} + ${alone}")
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# Every target that compiles C++ and has no precompiled header yet reuses the one made for its
# code generation options, when at least ZINTH_PCH_MIN_UNITS translation units share it (a
# header costs about what parsing the standard headers in five units costs). Called once, at
# the end of the configuration.
set(ZINTH_PCH_MIN_UNITS 8)
function(zinth_share_pchs)
  if(NOT ZINTH_PCH)
    return()
  endif()
  set(dirs ${PROJECT_SOURCE_DIR})
  set(targets)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${sub})
    get_property(here DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND targets ${here})
  endwhile()
  # First the sets of options and the units of each.
  set(keys)
  set(candidates)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$" OR t MATCHES "^zinth_(testpch|pch_)")
      continue()
    endif()
    get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    zinth_cxx_units(${t} units)
    if(reuse OR own OR NOT units)
      continue()
    endif()
    zinth_codegen_options(${t} options)
    if(options STREQUAL "NOTFOUND")
      message(STATUS "zinth: ${t} parses the standard headers itself (its options are not plain)")
      continue()
    endif()
    set(headers ${ZINTH_PCH_STANDARD})
    get_target_property(links_of ${t} LINK_LIBRARIES)
    if(links_of AND "benchmark::benchmark" IN_LIST links_of)
      list(APPEND headers <benchmark/benchmark.h>)
    endif()
    string(SHA1 key "${options}|${headers}")
    if(NOT key IN_LIST keys)
      list(APPEND keys ${key})
      set(units_${key} 0)
      set(options_${key} "${options}")
      set(headers_${key} "${headers}")
    endif()
    math(EXPR units_${key} "${units_${key}} + ${units}")
    set(key_${t} ${key})
    list(APPEND candidates ${t})
  endforeach()
  # Then one header for each set that enough units share.
  set(made 0)
  set(shared 0)
  foreach(t IN LISTS candidates)
    set(key ${key_${t}})
    if(units_${key} LESS ZINTH_PCH_MIN_UNITS)
      continue()
    endif()
    if(NOT DEFINED pch_${key})
      set(pch_${key} zinth_pch_${made})
      set(stub ${PROJECT_BINARY_DIR}/pch_${made}.cpp)
      file(CONFIGURE OUTPUT ${stub} CONTENT "// A precompiled header's own unit.\n")
      add_library(zinth_pch_${made} OBJECT ${stub})
      target_compile_options(zinth_pch_${made} PRIVATE ${options_${key}})
      target_precompile_headers(zinth_pch_${made} PRIVATE ${headers_${key}})
      math(EXPR made "${made} + 1")
    endif()
    set_property(TARGET ${t} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${pch_${key}})
    # The benchmarks' string building meets GCC 12's false bounds warnings with the header in
    # front, as the tests do (zinth_test_pch).
    if(headers_${key} MATCHES "benchmark" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND
       CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${t} PRIVATE -Wno-array-bounds -Wno-stringop-overflow
                             -Wno-stringop-overread)
    endif()
    math(EXPR shared "${shared} + 1")
  endforeach()
  message(STATUS "zinth: ${made} precompiled standard headers, shared by ${shared} targets")
endfunction()

# Test programs are compiled without optimisation in a Release build, while the code under test
# keeps its library's flags: most of their code is GoogleTest's assertion macros, run once, and
# they are two thirds of the build. A batch of test files compiles in about 60% of its time at
# -O1 (and 45% of -O2). The few test files whose own code does the heavy work (reference
# renderers, statistics over whole frames), named OPTIMIZED in their folder's CMakeLists.txt,
# compile on their own at ZINTH_TEST_OPTIMIZE_WORK, so that the suite runs no slower. A Debug
# build keeps -O0 everywhere; the debug line tables stay.
set(ZINTH_TEST_OPTIMIZE "-O0" CACHE STRING
    "Optimisation of the test programs' own sources in a Release build (empty: the Release flags)")
set(ZINTH_TEST_OPTIMIZE_WORK "-O1" CACHE STRING
    "Optimisation of the test sources marked OPTIMIZED (their own code does the heavy work)")
if(ZINTH_TEST_OPTIMIZE AND CMAKE_BUILD_TYPE STREQUAL "Release")
  message(STATUS "zinth: test programs' own sources at ${ZINTH_TEST_OPTIMIZE}"
                 " (those marked OPTIMIZED at ${ZINTH_TEST_OPTIMIZE_WORK})")
endif()
# zinth_test_flags(<target> [<files>...]): the files given are the target's OPTIMIZED ones.
function(zinth_test_flags target)
  if(NOT ZINTH_TEST_OPTIMIZE)
    return()
  endif()
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:${ZINTH_TEST_OPTIMIZE}>)
  foreach(file IN LISTS ARGN)
    # A source's own options come after the target's: its level is the one that counts. It
    # cannot share a batch whose level differs.
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${file}
      PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:${ZINTH_TEST_OPTIMIZE_WORK}>
                 SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
  endforeach()
endfunction()

function(zinth_library name)
  cmake_parse_arguments(Z "" "" "DEPS;TEST_DEPS;EXCLUDE;TEST_PROPERTIES;ALONE;OPTIMIZED" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "(_test|_fuzz|_main|_gui)\\.(cpp|c)$")
  if(Z_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${Z_EXCLUDE}")
  endif()
  zinth_uses(LIBRARY ${Z_DEPS})
  zinth_uses(TEST ${Z_TEST_DEPS})
  if(srcs)
    add_library(zinth_${name} STATIC ${srcs})
    target_link_libraries(zinth_${name} PUBLIC ${Z_DEPS})
    zinth_unity(zinth_${name} ${Z_ALONE})
  else()
    add_library(zinth_${name} INTERFACE)
    target_link_libraries(zinth_${name} INTERFACE ${Z_DEPS})
  endif()

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(tests)
    add_executable(${name}_tests ${tests})
    zinth_unity(${name}_tests ${Z_ALONE})
    zinth_test_pch(${name}_tests)
    zinth_test_flags(${name}_tests ${Z_OPTIMIZED})
    target_link_libraries(${name}_tests PRIVATE zinth_${name} ${Z_TEST_DEPS} zinth_testsupport
                          GTest::gmock GTest::gtest_main Threads::Threads)
    zinth_test_properties()
    gtest_discover_tests(${name}_tests
      DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
      PROPERTIES ${ZINTH_TEST_PROPS} LABELS ${name} ${Z_TEST_PROPERTIES})
    zinth_screen_suites(screen_suites)
    zinth_discovered_test_environment(${name}_tests ${screen_suites})
  endif()
endfunction()

function(zinth_program name)
  cmake_parse_arguments(Z "" "" "SOURCES;DEPS" ${ARGN})
  zinth_uses(LIBRARY ${Z_DEPS})
  add_executable(${name} ${Z_SOURCES})
  target_link_libraries(${name} PRIVATE ${Z_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

function(zinth_fuzz_target name)
  cmake_parse_arguments(Z "QUIET" "CORPUS;RUNS" "SOURCES;DEPS" ${ARGN})
  zinth_uses(TEST ${Z_DEPS})
  add_executable(${name} ${Z_SOURCES})
  target_link_libraries(${name} PRIVATE ${Z_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  # "fuzz_targets" builds every fuzz program and what it needs, nothing else (scripts/fuzz).
  if(NOT TARGET fuzz_targets)
    add_custom_target(fuzz_targets)
  endif()
  add_dependencies(fuzz_targets ${name})
  set(corpus)
  if(Z_CORPUS)
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${Z_CORPUS})
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.corpus "${corpus}\n")
  if(ZINTH_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE zinth_fuzzdriver)
    if(NOT Z_RUNS)
      set(Z_RUNS 2000)
    endif()
    set(quiet)
    if(Z_QUIET)
      set(quiet -close_fd_mask=2)
    endif()
    add_test(NAME ${name}_replay COMMAND ${name} -runs=${Z_RUNS} ${quiet} ${corpus})
    set_tests_properties(${name}_replay PROPERTIES LABELS fuzz TIMEOUT 300)
  endif()
endfunction()

function(zinth_screen_tests name)
  cmake_parse_arguments(Z "" "TIMEOUT" "DEPS;SUITES;ALONE;OPTIMIZED" ${ARGN})
  file(GLOB gui CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_gui.cpp)
  if(NOT gui)
    return()
  endif()
  if(NOT Z_TIMEOUT)
    set(Z_TIMEOUT 300)
  endif()
  find_package(X11 REQUIRED)
  zinth_uses(TEST ${Z_DEPS})
  add_executable(${name}_gui_tests ${gui})
  zinth_unity(${name}_gui_tests ${Z_ALONE})
  zinth_test_pch(${name}_gui_tests)
  zinth_test_flags(${name}_gui_tests ${Z_OPTIMIZED})
  target_link_libraries(${name}_gui_tests PRIVATE ${Z_DEPS} zinth_testsupport X11::Xtst
                        GTest::gtest_main Threads::Threads)
  zinth_test_environment(env)
  set(suites ${Z_SUITES})
  if(NOT suites)
    set(suites Screen)
  endif()
  foreach(suite IN LISTS suites)
    if(Z_SUITES)
      set(filter --gtest_filter=${suite}.*:*/${suite}.*:${suite}Death.*)
    else()
      set(filter)
    endif()
    add_test(NAME ${name}_gui.${suite} COMMAND ${name}_gui_tests ${filter})
    zinth_screen_test_properties(screen)
    set_tests_properties(${name}_gui.${suite} PROPERTIES LABELS ${name} TIMEOUT ${Z_TIMEOUT}
      ENVIRONMENT "${env}" ENVIRONMENT_MODIFICATION "DISPLAY=unset:" ${screen})
  endforeach()
endfunction()
