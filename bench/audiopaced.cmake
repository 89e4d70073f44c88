# The local audio layer's play loop over the paced null sink of a private sound server
# (scripts/pulse-fixture): a minute of one-frame chunks on two cores beside four busy processes,
# underruns counted and the time from the port's wake-up to the chunk written; and a step's
# press to its first sample heard by the port's time stamp.
zinth_benchmark(audiopaced_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/audiopaced_bench.cpp
                DEPS zinth_audio zinth_testsupport)
