# OMF samples at 720x576: our JPEG save and load through the container against libjpeg-turbo's
# own coding of the same frames from memory, and raw samples against plain sequential writes
# and reads of the same bytes in the same directory.
zinth_benchmark(omf_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/omf_bench.cpp DEPS zinth_omf)
