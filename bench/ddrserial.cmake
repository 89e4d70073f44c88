# The serial recorders' controllers against sim-recorder's deck sides, which take and send their
# bytes at the line's speed: commands a second through each controller beside the rate the wire
# and the controller's own pauses allow. The goal: at least 0.9 of it.
zinth_benchmark(ddrserial_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ddrserial_bench.cpp
                DEPS zinth_video zinth_testsupport)
if(TARGET sim-recorder)
  add_dependencies(ddrserial_bench sim-recorder)
endif()
