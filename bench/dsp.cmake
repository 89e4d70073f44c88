# The complex RGB FFTs against FFTW's single-precision plans (ESTIMATE and MEASURE), 1-D and
# 2-D, three channels interleaved. FFTW is linked into this benchmark only, never the program.
find_package(PkgConfig)
if(PkgConfig_FOUND)
  pkg_check_modules(ZINTH_BENCH_FFTW3F IMPORTED_TARGET fftw3f)
endif()
if(TARGET zinth_dsp AND ZINTH_BENCH_FFTW3F_FOUND)
  zinth_benchmark(dsp_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/dsp_bench.cpp
                  DEPS zinth_dsp PkgConfig::ZINTH_BENCH_FFTW3F)
endif()
