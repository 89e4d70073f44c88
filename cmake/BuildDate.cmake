# Writes OUT, the program's build date, in the start-up's words ("Sunday December 27 2026 03:51
# PM"). Run at every build; the file is written again only when the day has changed, so a build
# on the same day compiles and links nothing more for it.
string(TIMESTAMP day "%A %B %d %Y")
string(REGEX REPLACE " 0([1-9]) " " \\1 " day "${day}")
string(TIMESTAMP hour "%H")
string(TIMESTAMP clock "%I:%M")
if(hour LESS 12)
  string(APPEND clock " AM")
else()
  string(APPEND clock " PM")
endif()
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  string(FIND "${old}" "\"${day} " at)
  if(NOT at EQUAL -1)
    return()
  endif()
endif()
file(WRITE "${OUT}" "// Written by cmake/BuildDate.cmake at the first build of the day.\n"
                    "extern const char DateCompiled[];\n"
                    "const char DateCompiled[] = \"${day} ${clock}\";\n")
