# Stroke editing with the pen: the time to pick a stroke among 1,000 by GL selection against a
# colour-id pick of the same rectangles (one pass, one pixel read back), and the redraw after
# one pen movement of a drag with 100 strokes against one 60 Hz frame.
zinth_benchmark(strokepick_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/strokepick_bench.cpp
                DEPS zinth_strokes zinth_testsupport)
