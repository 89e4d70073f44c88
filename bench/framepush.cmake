# framepush: frames per second pushed into a clip at 720x576 and 2048x1556 (a whole command,
# beside a running master), against ImageMagick's convert reading the same SGI files and writing
# raw RGB to the same file system.
zinth_benchmark(framepush_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/framepush_bench.cpp
                DEPS zinth_clipio zinth_imageio zinth_testsupport)
