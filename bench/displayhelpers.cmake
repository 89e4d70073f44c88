# The pixel-format, frame-header, rectangle and matrix helpers of the display layer.
zinth_benchmark(displayhelpers_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/displayhelpers_bench.cpp
                DEPS zinth_display)
