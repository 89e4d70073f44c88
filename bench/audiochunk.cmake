# The play task's work on a chunk (reverse, peaks, level) against a memcpy of it, and a minute
# of stereo through it against numpy (ZINTH_NUMPY_PYTHON names the interpreter; /usr/bin/python3
# by default).
zinth_benchmark(audiochunk_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/audiochunk_bench.cpp
                DEPS zinth_audio)
