# One tracking step (correlation, peak and sub-pixel refinement) per tracker at three box sizes
# against OpenCV's matchTemplate with its peak search on the same window and pattern, and whole
# Auto runs (track, render with oversampling, write) at 720x486 and 2048x1556.
find_package(OpenCV QUIET COMPONENTS core imgproc)
if(OpenCV_FOUND)
  zinth_benchmark(tracker_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tracker_bench.cpp
                  DEPS zinth_tracker)
  target_include_directories(tracker_bench SYSTEM PRIVATE ${OpenCV_INCLUDE_DIRS})
  target_link_libraries(tracker_bench PRIVATE ${OpenCV_LIBS})
  target_compile_definitions(tracker_bench PRIVATE ZINTH_BENCH_OPENCV=1)
else()
  zinth_benchmark(tracker_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tracker_bench.cpp
                  DEPS zinth_tracker)
endif()
