# The video engine's ring: 829,440-byte frames handed between two threads (one copy in, one copy
# out) against the same two copies made by one thread with no ring.
zinth_benchmark(videoengine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/videoengine_bench.cpp
                DEPS zinth_video)
