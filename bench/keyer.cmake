# The keyer: KeyProcessMatte in Mpixel/s beside memcpy of the same bytes; bench/keyer-vs-peers.sh
# alternates it with the same key written with OpenCV and with numpy.
zinth_benchmark(keyer_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/keyer_bench.cpp
                DEPS zinth_keyer zinth_colour zinth_channel zinth_ip zinth_tasks zinth_testsupport)
