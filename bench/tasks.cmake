# The processor pool against OpenMP: empty-job latency and a row kernel's speed-up.
find_package(OpenMP REQUIRED)
zinth_benchmark(tasks_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tasks_bench.cpp
                DEPS zinth_framework OpenMP::OpenMP_CXX)
