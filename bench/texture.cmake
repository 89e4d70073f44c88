# Textures and patch meshes: a PAL RGBA frame loaded through CoTextureLoadOne against a bare
# glTexSubImage2D of the same bytes; a full-quality bicubic mesh with normals at 2048 x 1556
# against memcpy of the bytes it writes; a full-quality PAL mesh drawn in colours against
# glDrawArrays of the same vertices and colours. Needs an X server with GLX ($DISPLAY; run under
# xvfb-run otherwise).
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(X11 REQUIRED)
zinth_benchmark(texture_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/texture_bench.cpp
                DEPS zinth_scene OpenGL::GLX X11::X11)
