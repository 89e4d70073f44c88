# Board 1's screen output on the software board: one tick from the program's window to the
# output cable, the window still and with a small part of the video area changing.
zinth_benchmark(videoscreen_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/videoscreen_bench.cpp
                DEPS zinth_platform_x11 zinth_testsupport)
