# Data blocks through the data-archive card's volume layer to the simulated card's tape image,
# against fio writing the same bytes in frame-sized blocks, and the table written on tape and
# read back (fio from scripts/deps/devices.txt).
zinth_benchmark(repository_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/repository_bench.cpp
                DEPS zinth_devices zinth_testsupport)
if(TARGET sim-archivecard)
  add_dependencies(repository_bench sim-archivecard)
endif()
