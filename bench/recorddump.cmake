# Dumps between a clip and the text-line recorder of sim-recorder through board 2 of the software
# board, on the real-time frame clock: frames a second each way beside the floor the dump's own
# pauses set.
zinth_benchmark(recorddump_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/recorddump_bench.cpp
                DEPS zinth_sim zinth_video zinth_testsupport)
if(TARGET sim-recorder)
  add_dependencies(recorddump_bench sim-recorder)
endif()
