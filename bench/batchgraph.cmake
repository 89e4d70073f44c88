# The batch page's graph evaluation: a chain of negatives against the same work done by hand,
# and the walk and marking of a large graph where one input changes.
zinth_benchmark(batchgraph_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/batchgraph_bench.cpp
                DEPS zinth_batch zinth_testsupport)
