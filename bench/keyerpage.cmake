# The keyer page's interactive step (a tolerance drag: range tables, key pass, outputs, result
# view) in milliseconds, and the difference matte in Mpixel/s beside memcpy of the same bytes;
# bench/difference-vs-opencv.sh alternates the difference matte with the same matte in OpenCV.
# Measured on 8 shared processors under a load of 15 to 37: the drag step 2.9 ms at 720x486 on 2
# processors (3.4 ms on 8; the goal is 40 ms), 22.6 ms at 2048x1556 on 2 (32.9 ms on 8); the
# difference matte 2.6 to 3.5 times OpenCV's speed at 720x486 and 2.6 to 5.0 times at 2048x1556,
# within 2.3 to 2.8 times memcpy at 720x486 and 0.9 to 1.3 times at 2048x1556.
zinth_benchmark(keydrag_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/keydrag_bench.cpp
                DEPS zinth_keyer zinth_colour zinth_channel zinth_ip zinth_tasks zinth_testsupport)
zinth_benchmark(difference_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/difference_bench.cpp
                DEPS zinth_keyer zinth_ip zinth_tasks zinth_testsupport)
