# Colour correction: corrections per second of 2048x1556 16-bit frames beside memcpy of the
# same bytes and ImageMagick applying the same levels and gamma.
zinth_benchmark(colour_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/colour_bench.cpp
                DEPS zinth_colour zinth_channel zinth_ip zinth_tasks)
target_compile_definitions(colour_bench PRIVATE ZINTH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
