# Frames over SCSI and the page bus: loads and saves of 720 x 576 frames through the SCSI and
# page-bus modules and each driver against sim-recorder's faces, beside the plain runs of the
# same frames: the driver's command blocks and data alone through the same target, the UYVY
# conversion with the framestore alone, and (for the block recorder's link) a minimal
# pass-through client beside fio on the target's backing file. The goal: at least 0.9 of the
# slower.
zinth_benchmark(scsitransfer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/scsitransfer_bench.cpp
                DEPS zinth_video zinth_testsupport)
if(TARGET sim-recorder)
  add_dependencies(scsitransfer_bench sim-recorder)
endif()
