# The packet recorder's controller against sim-recorder's deck side (which keeps to the wire time
# of 9600 baud, 12 bits a byte): commands a second through the controller, against the wire time
# of their bytes at the line's settings.
zinth_benchmark(ddr_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ddr_bench.cpp DEPS zinth_video)
target_compile_definitions(ddr_bench PRIVATE ZINTH_HOME_SOURCE="${ZINTH_HOME_SOURCE}"
                           ZINTH_SIM_RECORDER="$<TARGET_FILE:sim-recorder>")
add_dependencies(ddr_bench sim-recorder)
