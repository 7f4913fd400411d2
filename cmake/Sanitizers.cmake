# Thread-sanitizer build of the pieces that cross threads: the three-slot mailbox, the on-screen
# MIDI ring, the performance meter and the background job executors. It compiles only those
# plain C++ sources and their tests, never JUCE, so it stays small enough for a 2-core CI run.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  file(GLOB VANTOREL_TSAN_TEST_SOURCES CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/tests/concurrency/*_test.cpp)
  add_executable(vantorel_tsan_tests
    ${VANTOREL_TSAN_TEST_SOURCES}
    ${CMAKE_SOURCE_DIR}/tests/desktop/host/jobs_test.cpp
    ${CMAKE_SOURCE_DIR}/src/plugin/midi_ingress.cpp
    ${CMAKE_SOURCE_DIR}/src/desktop/host/audio_feedback.cpp
    ${CMAKE_SOURCE_DIR}/src/desktop/host/jobs.cpp)
  target_include_directories(vantorel_tsan_tests PRIVATE ${CMAKE_SOURCE_DIR}/src
                                                         ${CMAKE_SOURCE_DIR}/tests)
  # -Wno-tsan: GCC warns that it cannot model standalone fences; the fences here only order
  # atomic fields, so the sanitizer needs no model of them to see every access.
  target_compile_options(vantorel_tsan_tests PRIVATE ${VANTOREL_WARNING_FLAGS} -fsanitize=thread
                                                     -g $<$<CXX_COMPILER_ID:GNU>:-Wno-tsan>)
  target_link_options(vantorel_tsan_tests PRIVATE -fsanitize=thread)
  target_link_libraries(vantorel_tsan_tests PRIVATE GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME tsan_tests COMMAND vantorel_tsan_tests)
  # Any report fails the run, not just the test that was running.
  set_tests_properties(tsan_tests PROPERTIES LABELS "fast;tsan" TIMEOUT 600
                       ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")
endif()
