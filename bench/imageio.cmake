# Image-file library kernels; bench/pixcopy-vs-peers.sh times whole conversions against
# oiiotool and ImageMagick.
zinth_benchmark(imageio_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/imageio_bench.cpp DEPS zinth_imageio)
