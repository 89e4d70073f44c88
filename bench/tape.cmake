# The tape interface on sim-tapedrive against fio and a plain copy of the same bytes on the
# drive's own image file (fio from scripts/deps/archive.txt).
zinth_benchmark(tape_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tape_bench.cpp
                DEPS zinth_devices zinth_testsupport)
add_dependencies(tape_bench sim-tapedrive)
