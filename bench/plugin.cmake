# Plug-ins: 100 frames at 720x576 through the negative plug-in in its runner against the
# program's own negative operator writing the same clip, and the time of one call crossing.
zinth_benchmark(plugin_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/plugin_bench.cpp
                DEPS zinth_plugin zinth_testsupport)
target_compile_definitions(plugin_bench PRIVATE
  SPREL_SAMPLES="${CMAKE_BINARY_DIR}/plugin/samples")
add_dependencies(plugin_bench zinth-plugin-runner sprel_invert)
