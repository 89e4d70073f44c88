# Geometry redraws of the paint page: the redraw after one pen motion with 100 strokes on a
# 1080p frame, in the quick preview used while dragging and in the full drawing through the
# reveal, against one 60 Hz frame (16.7 ms).
zinth_benchmark(geomredraw_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/geomredraw_bench.cpp
                DEPS zinth_strokes zinth_testsupport)
