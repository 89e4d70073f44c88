# The paint page's step at 2K (save of the painted frame, load of the next, reveal preparation)
# on a volume file; scripts/bench-paintstep runs fio with the same bytes beside it.
zinth_benchmark(paintstep_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/paintstep_bench.cpp
                DEPS zinth_paint zinth_testsupport)
target_compile_definitions(paintstep_bench PRIVATE ZINTH_HOME_SOURCE="${ZINTH_HOME_SOURCE}")
