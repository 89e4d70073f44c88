# The 3D page's solid text and model import: the contour offsetting of a bevelled string
# against GEOS's mitred buffer, the bevel build against the extrusion, and an OBJ of 200,000
# faces imported through the page against the geometry library's reader alone. No display.
find_library(GEOS_C_LIBRARY geos_c)
find_path(GEOS_C_INCLUDE geos_c.h)
if(GEOS_C_LIBRARY AND GEOS_C_INCLUDE)
  zinth_benchmark(actiontext_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/actiontext_bench.cpp
                  DEPS zinth_composite3d zinth_testsupport)
  target_include_directories(actiontext_bench SYSTEM PRIVATE ${GEOS_C_INCLUDE})
  target_link_libraries(actiontext_bench PRIVATE ${GEOS_C_LIBRARY})
endif()
