# Test helpers. Every test carries one CTest label: unit, gl, gui, e2e or fuzz.

find_package(GTest REQUIRED)
include(GoogleTest)

set(QZ_TEST_OUTPUT_DIR ${CMAKE_BINARY_DIR}/tests)

# qz_add_gtest(<name> LABEL <label> SOURCES ... [LIBS ...] [DESKTOP] [COST <seconds>])
# The gl label runs on Mesa's software rasteriser without a display; gui runs Qt offscreen.
# DESKTOP: the tests drive the shared X desktop (window names, keyboard focus, typed keys), so
# they run one at a time, beside every other test. Tests that start their own X server need not.
# COST: about how long one test of the binary runs; CTest starts the costliest first, so that a
# long real-time test does not start last and keep the suite waiting.
function(qz_add_gtest name)
  cmake_parse_arguments(ARG "DESKTOP" "LABEL;COST" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_LABEL MATCHES "^(unit|gl|gui|e2e)$")
    message(FATAL_ERROR "qz_add_gtest(${name}): LABEL must be unit, gl, gui or e2e")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE QZ_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
                                             QZ_DIST_DIR="${QZ_DIST_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QZ_TEST_OUTPUT_DIR})
  set(env "QZ_TEST=1")
  if(ARG_LABEL STREQUAL "gl")
    # No display: a window shown on the shared X server would take the focus from the desktop tests.
    list(APPEND env "LIBGL_ALWAYS_SOFTWARE=1" "EGL_PLATFORM=surfaceless" "DISPLAY=")
  elseif(ARG_LABEL STREQUAL "gui")
    # No display either: Qt's clipboard and focus would otherwise go through the shared X server,
    # where parallel tests take each other's selection.
    list(APPEND env "QT_QPA_PLATFORM=offscreen" "DISPLAY=")
  endif()
  set(scheduling "")
  if(ARG_DESKTOP)
    list(APPEND scheduling RESOURCE_LOCK x_desktop)
  endif()
  if(ARG_COST)
    list(APPEND scheduling COST ${ARG_COST})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${QZ_TEST_OUTPUT_DIR}
    PROPERTIES LABELS ${ARG_LABEL} ${scheduling})
  # The discovered tests' PROPERTIES cannot carry a list (each variable after the first would be
  # read as a property name), so the environment is set by a script CTest runs after discovery.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${script}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${env}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# qz_add_fuzz_target(<name> SOURCES ... [LIBS ...] [SEEDS <folder>])
# With QZ_FUZZ the target is a libFuzzer binary that ctest runs for QZ_FUZZ_SECONDS over the
# seeds, on inputs up to QZ_FUZZ_MAX_LEN bytes (large enough for the inputs that make a reader
# slow or hungry); new inputs go to a corpus folder in the build tree. Run it by hand for longer
# with the command in the README. Without QZ_FUZZ the same entry point replays the seed files
# once, so every build exercises it.
function(qz_add_fuzz_target name)
  cmake_parse_arguments(ARG "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QZ_TEST_OUTPUT_DIR})
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_SEEDS})
  if(QZ_FUZZ)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
    file(MAKE_DIRECTORY ${corpus})
    add_test(NAME fuzz.${name}
      COMMAND ${name} -max_total_time=${QZ_FUZZ_SECONDS} -max_len=${QZ_FUZZ_MAX_LEN} -timeout=10 -rss_limit_mb=2048
              -print_final_stats=0 ${corpus} ${seeds})
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    add_test(NAME fuzz.${name} COMMAND ${name} ${seeds})
  endif()
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
endfunction()
