# The play task's resampler against libsamplerate's fastest sinc and linear converters on a
# minute of stereo 48 kHz (libsamplerate in this benchmark only, never in the programs).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SAMPLERATE IMPORTED_TARGET samplerate)
if(SAMPLERATE_FOUND)
  zinth_benchmark(resampler_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/resampler_bench.cpp
                  DEPS zinth_audio PkgConfig::SAMPLERATE)
endif()
