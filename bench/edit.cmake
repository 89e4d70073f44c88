# Dissolves: blended frames per second at 720x576 8-bit and 2048x1556 12-bit on 1, 2 and all
# processors, beside memcpy of the same bytes.
zinth_benchmark(edit_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/edit_bench.cpp
                DEPS zinth_edit zinth_tasks zinth_frame)
