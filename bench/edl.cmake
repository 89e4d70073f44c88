# EDLs: a 5,000-event list read, sorted and made into its clip list (goal under 0.5 s), and one
# page of the event table drawn in record order (goal under a frame, 40 ms).
zinth_benchmark(edl_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/edl_bench.cpp DEPS zinth_edl
                zinth_testsupport)
