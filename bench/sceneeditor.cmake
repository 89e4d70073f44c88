# Scene editor drag: the steps of a translate drag in a scene of 1,000 nodes (500 axes each
# holding a cube), against bare draws of the same scene. Needs an X server with GLX ($DISPLAY;
# run it under xvfb-run otherwise).
zinth_benchmark(sceneeditor_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sceneeditor_bench.cpp
                DEPS zinth_scene zinth_geometry)
