# The processor pool against OpenMP: empty-job latency and a row kernel's speed-up. Without
# OpenMP (clang without its runtime) only the pool's own figures are built.
find_package(OpenMP)
if(OpenMP_CXX_FOUND)
  zinth_benchmark(tasks_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tasks_bench.cpp
                  DEPS zinth_tasks OpenMP::OpenMP_CXX)
  target_compile_definitions(tasks_bench PRIVATE ZINTH_BENCH_OPENMP)
else()
  zinth_benchmark(tasks_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tasks_bench.cpp
                  DEPS zinth_tasks)
endif()
