# The seed fill of a 2K frame beside Pillow's flood fill of the same picture (the peer, run by
# /usr/bin/python3 and timed inside it) and memcpy of the frame's bytes.
zinth_benchmark(paintfill_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/paintfill_bench.cpp
                DEPS zinth_paint zinth_testsupport)
