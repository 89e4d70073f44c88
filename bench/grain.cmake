# The grain nodes: synthesis and removal in frames/s on a new frame and after a gain change;
# bench/grain-vs-peers.sh alternates them with ffmpeg and ImageMagick on the same frames.
zinth_benchmark(grain_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/grain_bench.cpp
                DEPS zinth_grain zinth_frames zinth_frame zinth_tasks)
