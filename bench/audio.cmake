# The audio server client: round trips of one call (sound_control::get_index) over loopback TCP
# against a plain echo of the same bytes between two processes, and over the shared block
# against a futex ping-pong of the same 1024-byte buffers; the desk of 4 x 8 built on either.
zinth_benchmark(audio_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_bench.cpp
                DEPS zinth_audio zinth_testsupport)
if(TARGET sim-audioserver)
  add_dependencies(audio_bench sim-audioserver)
endif()
