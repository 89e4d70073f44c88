# The menu engine: reading a full menu file set, and a full redraw of a large page.
zinth_benchmark(menu_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/menu_bench.cpp
                DEPS zinth_menu zinth_display)
