# Frames through the data-archive card's double buffer to the simulated card and on to its tape
# image, against fio writing the same bytes in frame-sized blocks (fio from scripts/deps/devices.txt).
zinth_benchmark(devices_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/devices_bench.cpp
                DEPS zinth_devices zinth_testsupport)
if(TARGET sim-archivecard)
  add_dependencies(devices_bench sim-archivecard)
endif()
