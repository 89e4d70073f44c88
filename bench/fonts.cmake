# Type 1 fonts: open, 223 glyph requests and close of each of the 35 URW base fonts (made by
# scripts/fonts) against FreeType opening the same file and loading the same glyphs unscaled,
# alternated per font, as median ratios with the load average; the interpreter's pool bytes per
# font. No display needed.
find_package(Freetype REQUIRED)
zinth_benchmark(fonts_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fonts_bench.cpp
                DEPS zinth_fonts Freetype::Freetype)
target_compile_definitions(fonts_bench PRIVATE ZINTH_FONTS_SCRIPTS="${PROJECT_SOURCE_DIR}/scripts"
                                               ZINTH_FONTS_DIR="${CMAKE_BINARY_DIR}/bench/fonts")
