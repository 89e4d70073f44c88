# The Colour page: frames per second of the page's render of a keyed correction (channels
# evaluated, rows and widgets brought up to date, tables rebuilt, pixels corrected) beside the
# core's raw kernel on tables built once, at 720x576 8-bit and 2048x1556 12-bit.
zinth_benchmark(colourpage_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/colourpage_bench.cpp
                DEPS zinth_colour zinth_edit zinth_channel zinth_ip zinth_tasks zinth_frame)
