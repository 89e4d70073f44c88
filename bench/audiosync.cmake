# Sound against picture in the running program (bench/audio-sync): a clip (up to 1000 frames) played
# from the Play page under a private X server into the paced null sink, the player's and the
# play task's timing logs written beside. Driven as the screen tests drive the program, so it is
# built where they are.
if(TARGET app_tests)
  add_executable(audiosync_bench ${CMAKE_CURRENT_LIST_DIR}/audiosync_main.cpp
                                 ${CMAKE_SOURCE_DIR}/app/apprun_test.cpp)
  zinth_test_flags(audiosync_bench)
  target_link_libraries(audiosync_bench PRIVATE zinth_testsupport GTest::gtest Threads::Threads)
  set_target_properties(audiosync_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(audiosync_bench zinth)
  # The screen tests' fixture of app/, as guide-pictures takes it.
  zinth_uses(LIBRARY zinth_app)
endif()
