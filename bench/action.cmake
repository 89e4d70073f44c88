# The 3D compositing page's render of a PAL frame against the same picture in plain GL, and 40
# anti-aliasing and motion-blur passes against 40 single renders, and one frame rendered for a
# caller against the page's own. Needs $DISPLAY (an Xvfb will do).
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
zinth_benchmark(action_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/action_bench.cpp
                DEPS zinth_composite3d zinth_testsupport OpenGL::GLX OpenGL::GLU)
