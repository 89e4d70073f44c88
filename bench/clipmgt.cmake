# The archive manager's catalogue update on a clip library of a full desktop: 18 reels of 50
# clips of 250 frames (the time is recorded; no peer does this work), and the auto-save's pause
# for that desktop against fio writing and fsyncing a file of its size.
zinth_benchmark(clipmgt_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipmgt_bench.cpp
                DEPS zinth_clipmgt zinth_testsupport)
# A partition's opening with 100 libraries of 50 clips (its map rebuilt) against cat of the
# same files.
zinth_benchmark(clipmgt_open_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/clipmgt_open_bench.cpp
                DEPS zinth_archive zinth_testsupport)
