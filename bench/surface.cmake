# Surfaces: texels uploaded and time per textured redraw of a 2K surface of which the camera
# shows a quarter, with the visibility crop on and off; a quick-mesh redraw of a bicubic PAL
# surface at step 10 against its full-quality draw. Needs an X server with GLX ($DISPLAY; run
# under xvfb-run otherwise).
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(X11 REQUIRED)
zinth_benchmark(surface_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/surface_bench.cpp
                DEPS zinth_scene OpenGL::GLX X11::X11)
