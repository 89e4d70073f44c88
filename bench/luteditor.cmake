# The LUT editor: one keypad step (the tables rebuilt, the 2048x1556 preview of a 10-bit scan
# shown through them by the LUT operator and drawn into the page's preview item), on every
# processor; goal under 50 ms.
zinth_benchmark(luteditor_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/luteditor_bench.cpp
                DEPS zinth_colour zinth_imagefiles zinth_ip zinth_tasks zinth_frame zinth_testsupport OpenGL::GL OpenGL::GLX)
