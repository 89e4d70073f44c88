# The disk test of the frame module on a volume file; scripts/bench-disktest runs it beside fio
# with the same transfers on the same file system.
zinth_benchmark(frames_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/frames_bench.cpp DEPS zinth_frames)
target_compile_definitions(frames_bench PRIVATE ZINTH_HOME_SOURCE="${ZINTH_HOME_SOURCE}")
