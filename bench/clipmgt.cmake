# The archive manager's catalogue update on a clip library of a full desktop: 18 reels of 50
# clips of 250 frames (the time is recorded; no peer does this work).
zinth_benchmark(clipmgt_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipmgt_bench.cpp
                DEPS zinth_clipmgt zinth_testsupport)
