# The serial deck driver against the simulated deck (which paces its bytes at 38400 baud):
# command-and-acknowledge, status and time exchanges a second through the driver, beside a plain
# exchange of the same bytes through the same pseudo-terminal; and the location task's polls.
zinth_benchmark(video_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_bench.cpp
                DEPS zinth_video zinth_sim)
target_compile_definitions(video_bench PRIVATE ZINTH_HOME_SOURCE="${ZINTH_HOME_SOURCE}"
                           ZINTH_SIM_DECK="$<TARGET_FILE:sim-deck>")
add_dependencies(video_bench sim-deck)
