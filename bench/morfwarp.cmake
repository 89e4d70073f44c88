# The warp page's textured output frame of a curved mesh at a frame size, sample count and
# depth; bench/morfwarp-vs-opencv.sh sets it against OpenCV's remap through the same maps.
zinth_benchmark(morfwarp_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/morfwarp_bench.cpp
                DEPS zinth_morph)
