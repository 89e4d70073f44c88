# The dab: DrawBrush at three sizes beside libmypaint's dab compositing (the peer, Debian
# libmypaint-dev; the benchmark builds without it when it is absent).
zinth_benchmark(paintdab_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/paintdab_bench.cpp
                DEPS zinth_paint zinth_testsupport)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(MYPAINT QUIET IMPORTED_TARGET libmypaint)
  if(NOT MYPAINT_FOUND)
    pkg_check_modules(MYPAINT QUIET IMPORTED_TARGET libmypaint-1.5)
  endif()
endif()
if(MYPAINT_FOUND)
  target_compile_definitions(paintdab_bench PRIVATE ZINTH_HAVE_MYPAINT)
  target_link_libraries(paintdab_bench PRIVATE PkgConfig::MYPAINT)
endif()
