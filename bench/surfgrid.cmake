# A 2048 x 1556 bicubic surface grid with its normals over the processor pool, on one worker
# and on all; bench/surfgrid-vs-numpy.sh sets it against numpy's vectorised evaluation.
zinth_benchmark(surfgrid_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/surfgrid_bench.cpp
                DEPS zinth_composite3d zinth_tasks)
