# The processing pages' clip processes: the running average at two window lengths, and film
# expand against ffmpeg's telecine (the peer, Debian ffmpeg, run as a program).
zinth_benchmark(batch_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/batch_bench.cpp
                DEPS zinth_batch zinth_testsupport)
