# Scene files of 10,000 axes: writing and reading them, against the channel library reading the
# same channel and path blocks alone; and one pick among 1,000 axes against one draw of them
# (these two need an X server: run under xvfb-run).
zinth_benchmark(scene_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_bench.cpp DEPS zinth_scene)
