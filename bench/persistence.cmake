# Persistent-object store: stream throughput and the balanced tree against std::map.
zinth_benchmark(persistence_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/persistence_bench.cpp
                DEPS zinth_persist zinth_foundation)
