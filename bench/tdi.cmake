# TDI version-4 files: 2K RGBA written and read by scan lines through the TDI library's front,
# and the same file converted by OpenImageIO's oiiotool (a process per run; its start-up is
# measured apart on a 1 x 1 file so that it can be taken off); the old stream files and tiled
# files of format 3, which no outside tool reads, beside them; on tiled files, the RGBA zone
# reader against the scan-line reader (their ratio in one run) and the pixel reader's random
# access, with the tiles each decodes.
zinth_benchmark(tdi_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tdi_bench.cpp DEPS zinth_tdi)
