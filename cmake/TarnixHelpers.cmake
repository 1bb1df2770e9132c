# Shared helpers for the tree's CMakeLists files.

# tarnix_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
# A GoogleTest executable whose cases are registered with CTest one by one.
function(tarnix_test name)
  cmake_parse_arguments(T "" "WORKING_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  # The trees are compiled in: a list of environment settings does not survive test discovery.
  target_compile_definitions(${name} PRIVATE TARNIX_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             TARNIX_TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} WORKING_DIRECTORY ${T_WORKING_DIRECTORY} DISCOVERY_TIMEOUT 120)
endfunction()

# tarnix_fuzz_target(NAME SOURCES fuzz_x.cpp LIBS lib CORPUS dir)
# With TARNIX_FUZZ the target is a libFuzzer binary; otherwise it is linked with a replay
# driver and CTest runs it over its seed corpus, so every build checks the corpus.
function(tarnix_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(TARNIX_FUZZ)
    add_executable(fuzz_${name} ${F_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(fuzz_${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
    add_test(NAME fuzz_replay.${name} COMMAND fuzz_${name} ${F_CORPUS})
  endif()
endfunction()
