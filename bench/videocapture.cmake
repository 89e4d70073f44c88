# Board 2's capture and post-process: the raw frames' disk writes against fio, the frame
# conversion against plain Mesa, and the post-process's rate over real time.
zinth_benchmark(videocapture_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/videocapture_bench.cpp
                DEPS zinth_video zinth_testsupport)
