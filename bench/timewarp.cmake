# Timewarps: output frames per second at mix 2 (each frame a blend of three source frames read
# through the 15-frame cache) at half speed and at 1:1, with the cache's hit rate; the sharing
# path of a same-length timewarp. ffmpeg's tmix with weights 1 2 1 runs the same blend beside it
# (bench/timewarp-vs-ffmpeg.sh).
zinth_benchmark(timewarp_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/timewarp_bench.cpp
                DEPS zinth_edit zinth_display zinth_frames zinth_ip zinth_reels)
target_compile_definitions(timewarp_bench PRIVATE ZINTH_HOME_SOURCE="${ZINTH_HOME_SOURCE}")
