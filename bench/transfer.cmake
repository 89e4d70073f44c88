# Frames over the network: loads and saves of 720 x 576 frames through the transfer module and
# each network driver against the simulated recorder on loopback, beside the two plain runs of
# the same frames: the driver's own dialogue alone (no module, slots or worker) and the UYVY
# conversion with the framestore write or read alone. The goal: at least 0.9 of the slower.
zinth_benchmark(transfer_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/transfer_bench.cpp
                DEPS zinth_video zinth_testsupport)
if(TARGET sim-recorder)
  add_dependencies(transfer_bench sim-recorder)
endif()
