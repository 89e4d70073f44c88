# Playback: the read-ahead task's frame rate at 2048 x 1556 beside a plain read of the same
# slots, restart latency and the memory load of 2,000 proxies, on a volume made with fsvol.
zinth_benchmark(edit_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/edit_bench.cpp DEPS zinth_edit)
target_compile_definitions(edit_bench PRIVATE ZINTH_HOME_SOURCE="${ZINTH_HOME_SOURCE}"
                           ZINTH_FSVOL="$<TARGET_FILE:fsvol>")
add_dependencies(edit_bench fsvol)

# Dissolves: blended frames per second at 720x576 8-bit and 2048x1556 12-bit on 1, 2 and all
# processors, beside memcpy of the same bytes.
zinth_benchmark(dissolve_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/dissolve_bench.cpp
                DEPS zinth_edit zinth_tasks zinth_frame)
