# The image page's import and export rates (file to frame, frame to file, and a sequence into a
# clip on the framestore) beside vips and ImageMagick doing the same conversions, in one run.
zinth_benchmark(imagefiles_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/imagefiles_bench.cpp
                DEPS zinth_imagefiles)
target_compile_definitions(imagefiles_bench PRIVATE ZINTH_HOME_SOURCE="${ZINTH_HOME_SOURCE}")
