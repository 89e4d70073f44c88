# The font engine: glyphs drawn and read back against FreeType's rendering, glyph meshing
# against GLU's tessellator, strings against one vertex array of the same triangles, and font
# loading beside FreeType; each pair alternated, median ratios with the load average. The
# drawing runs need an X display.
find_package(Freetype REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
zinth_benchmark(fontengine_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fontengine_bench.cpp
                DEPS zinth_fonts Freetype::Freetype OpenGL::GL OpenGL::GLX OpenGL::GLU X11)
target_compile_definitions(fontengine_bench PRIVATE
  ZINTH_FONTS_SCRIPTS="${PROJECT_SOURCE_DIR}/scripts" ZINTH_FONTS_DIR="${CMAKE_BINARY_DIR}/bench/fonts")
