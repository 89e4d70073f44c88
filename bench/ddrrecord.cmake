# The record hook's network, SCSI and page-bus writes against sim-recorder's transfer faces,
# beside the minimal client doing the same conversion and write through the device's driver;
# the video connection's commands on the packet recorder beside their wire time.
zinth_benchmark(ddrrecord_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ddrrecord_bench.cpp
                DEPS zinth_video zinth_testsupport)
if(TARGET sim-recorder)
  add_dependencies(ddrrecord_bench sim-recorder)
endif()
