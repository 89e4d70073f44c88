# Loading a ten-minute stereo AIFF file, warm in the page cache, as the audio page's Load does,
# beside python3-soundfile's soundfile.read(dtype='int16') of the same file (ZINTH_SOUNDFILE_PYTHON
# names the interpreter; /usr/bin/python3 by default).
zinth_benchmark(aiffload_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/aiffload_bench.cpp
                DEPS zinth_audio zinth_testsupport)
