# Backup, restore and purge of locked meshes: time per key node from a thousand to a million
# nodes, beside memcpy of the same bytes.
zinth_benchmark(meshtopo_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/meshtopo_bench.cpp
                DEPS zinth_morph)
