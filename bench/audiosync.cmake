# Sound against picture in the running program (bench/audio-sync): a clip of numbered frames played
# from the Play page under a private X server into the paced null sink or the simulated audio
# server's sink, the timing logs written beside and the picture read back from the screen (Xlib).
# Driven as the screen tests drive the program, so it is built where they are.
if(TARGET app_tests)
  add_executable(audiosync_bench ${CMAKE_CURRENT_LIST_DIR}/audiosync_main.cpp
                                 ${CMAKE_SOURCE_DIR}/app/apprun_test.cpp)
  zinth_test_flags(audiosync_bench)
  target_link_libraries(audiosync_bench PRIVATE zinth_testsupport GTest::gtest Threads::Threads
                                                X11::X11)
  set_target_properties(audiosync_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(audiosync_bench zinth sim-audioserver)
  # The screen tests' fixture of app/, as guide-pictures takes it.
  zinth_uses(LIBRARY zinth_app)
endif()
