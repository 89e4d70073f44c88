# Scene files of 10,000 axes: writing and reading them, against the channel library reading the
# same channel and path blocks alone.
zinth_benchmark(scene_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/scene_bench.cpp DEPS zinth_scene)
