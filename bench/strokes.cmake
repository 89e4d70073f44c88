# Stroke blocks of geometry files written and read for 1,000 strokes of 256 points with 10 shape
# keys each, against snprintf("%g") and std::from_chars of the same numbers; and the evaluation
# of shape keys over the same 1,000 strokes.
zinth_benchmark(strokes_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/strokes_bench.cpp
                DEPS zinth_strokes)
