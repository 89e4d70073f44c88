# Decimating every patch of a mesh file at 101 x 101 points, against numpy's vectorised Coons
# grids of the same file (bench/meshdecimate-vs-numpy.sh runs both).
zinth_benchmark(meshdecimate_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/meshdecimate_bench.cpp
                DEPS zinth_morph)
