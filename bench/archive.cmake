# Archives on a Unix file against fio's sequential write and read of the same bytes on the same
# file system, and the trail's CRC against python's binascii.crc_hqx; the peers run inside the
# same program (fio and python3 from scripts/deps/archive.txt).
zinth_benchmark(archive_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_bench.cpp
                DEPS zinth_archive zinth_devices zinth_testsupport)
# The tape device's pair: the simulated drive.
add_dependencies(archive_bench sim-tapedrive)
# The repository device's pair: the simulated data-archive card.
add_dependencies(archive_bench sim-archivecard)
