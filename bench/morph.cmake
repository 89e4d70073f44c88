# Reading mesh files of about 1,000, 10,000 and 100,000 elements, against a loop that reads
# the same file with fgets and converts every number with strtod.
zinth_benchmark(morph_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/morph_bench.cpp DEPS zinth_morph)
