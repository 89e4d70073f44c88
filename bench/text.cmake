# The text generator: typing one character into a 10,000-character layer (insert, layout of its
# paragraph, redraw) against a frame of a 60 Hz display, and frames per second of rendering a
# title at 720 x 486 at anti-aliasing levels 1 and 4.
zinth_benchmark(text_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_bench.cpp DEPS zinth_text)
target_compile_definitions(text_bench PRIVATE ZINTH_TEXT_SCRIPTS="${PROJECT_SOURCE_DIR}/scripts"
                                              ZINTH_TEXT_BENCH_FONTS="${CMAKE_BINARY_DIR}/bench/textfonts")
