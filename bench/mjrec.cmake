# The motion-JPEG recorder's frame pages on sim-jpegrecorder against fio on the recorder's page
# store file, and the frame layout conversions (fio from scripts/deps/devices.txt).
zinth_benchmark(mjrec_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/mjrec_bench.cpp
                DEPS zinth_devices zinth_testsupport)
add_dependencies(mjrec_bench sim-jpegrecorder)
