# The capture's input task writing a clip's frames to the framestore, against fio writing the
# same slots of the same volume file (fio from scripts/deps).
zinth_benchmark(vtrinput_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/vtrinput_bench.cpp
                DEPS zinth_video zinth_testsupport)
