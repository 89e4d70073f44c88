# Stroke drawing: an antialias-4 polygon on a 1080p frame summed in the graphics accumulation
# buffer and in the software one (2 processors and all), and the text layouts rebuilt per
# unchanged redraw of a text stroke.
zinth_benchmark(strokedraw_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/strokedraw_bench.cpp
                DEPS zinth_strokes zinth_testsupport)
target_compile_definitions(strokedraw_bench PRIVATE
  ZINTH_FONTS_SOURCE="${PROJECT_SOURCE_DIR}/fonts" ZINTH_FONTS_SCRIPTS="${PROJECT_SOURCE_DIR}/scripts"
  ZINTH_FONTS_BUILD="${PROJECT_BINARY_DIR}/fonts")
