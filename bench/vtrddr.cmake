# Capture through the login-service recorder driven as a VTR: the chunked capture's frames a
# second over each transfer path (login, SCSI raw window, page bus) beside the plain runs it is
# made of: the path's driver dialogue alone and the conversion with the framestore write alone.
# The goal: at least 0.9 of the slower.
zinth_benchmark(vtrddr_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/vtrddr_bench.cpp
                DEPS zinth_video zinth_testsupport)
if(TARGET sim-recorder)
  add_dependencies(vtrddr_bench sim-recorder)
endif()
