# Image operators: Mpixel/s of the main operators by frame size, depth and pool size.
zinth_benchmark(ip_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ip_bench.cpp DEPS zinth_ip)
