# The keyer page's interactive step (a tolerance drag: range tables, key pass, outputs, result
# view) in milliseconds, and the difference matte in Mpixel/s beside memcpy of the same bytes;
# bench/difference-vs-opencv.sh alternates the difference matte with the same matte in OpenCV.
zinth_benchmark(keydrag_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/keydrag_bench.cpp
                DEPS zinth_keyer zinth_colour zinth_channel zinth_ip zinth_tasks zinth_testsupport)
zinth_benchmark(difference_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/difference_bench.cpp
                DEPS zinth_keyer zinth_ip zinth_tasks zinth_testsupport)
