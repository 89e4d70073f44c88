# The preparation of one 3D compositing layer (combine, blur 20, crop with softness 10, shadow
# softness 10) at 720x486 and 2048x1556, 8 and 12 bits, on one worker and on all, against the
# same steps with OpenCV's C++ API on as many threads; the ratio is ours over OpenCV's.
find_package(OpenCV QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND)
  zinth_benchmark(composite3d_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/composite3d_bench.cpp
                  DEPS zinth_composite3d zinth_tasks)
  target_include_directories(composite3d_bench SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(composite3d_bench PRIVATE ${OpenCV_LIBS})
endif()
