# Channel evaluation on a 10,000-key channel (sequential and random frames) and the reading of
# a 1 MB setup file, against GSL's cubic spline evaluation and a bare word scan of the file.
find_package(GSL)
zinth_benchmark(channel_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/channel_bench.cpp
                DEPS zinth_channel)
if(GSL_FOUND)
  target_link_libraries(channel_bench PRIVATE GSL::gsl)
  target_compile_definitions(channel_bench PRIVATE ZINTH_BENCH_GSL)
endif()
