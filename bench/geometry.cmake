# Polyhedra: gePHedronEndNew splitting 10,000 concave twelve-point polygons against GLU's
# tessellator and CGAL's partitions into convex pieces (approximate and optimal) on the same
# polygons, each pair alternated, as median ratios with the load average; and vertex normals
# grouped by position on a mesh of 200,000 corners. No display needed.
find_package(OpenGL REQUIRED)
find_package(CGAL QUIET)
zinth_benchmark(geometry_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/geometry_bench.cpp
                DEPS zinth_geometry OpenGL::GLU)
if(CGAL_FOUND)
  target_link_libraries(geometry_bench PRIVATE CGAL::CGAL)
  target_compile_definitions(geometry_bench PRIVATE ZINTH_BENCH_CGAL)
endif()
