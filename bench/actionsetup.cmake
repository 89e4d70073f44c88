# The 3D page's setup file of 1,000 nodes and 20 layers saved and loaded, against the scene file
# of the same nodes alone (goal: under a second each, within twice the scene file's time).
zinth_benchmark(actionsetup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/actionsetup_bench.cpp
                DEPS zinth_composite3d zinth_testsupport)
