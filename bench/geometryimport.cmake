# Faces and model import: the triangulator against GLU's tessellator and CGAL's constrained
# Delaunay triangulation on a large outline with holes; the OBJ reader against tinyobjloader
# and assimp; the Inventor reader against Coin's own triangle traversal. No display needed.
find_package(OpenGL REQUIRED)
find_package(CGAL QUIET)
find_package(Coin REQUIRED)
find_package(tinyobjloader REQUIRED)
find_package(assimp QUIET)
zinth_benchmark(geometryimport_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/geometryimport_bench.cpp
                DEPS zinth_geometry OpenGL::GLU Coin::Coin tinyobjloader::tinyobjloader)
if(CGAL_FOUND)
  target_link_libraries(geometryimport_bench PRIVATE CGAL::CGAL)
  target_compile_definitions(geometryimport_bench PRIVATE ZINTH_BENCH_CGAL)
endif()
if(assimp_FOUND)
  target_link_libraries(geometryimport_bench PRIVATE assimp::assimp)
  target_compile_definitions(geometryimport_bench PRIVATE ZINTH_BENCH_ASSIMP)
endif()
