# Copies a public header into the include tree that is installed, its includes
# of the project's headers written as a consumer reaches them: "menus/menus.h"
# becomes <quern/menus/menus.h>. Run as: cmake -DIN=... -DOUT=... -P this file.
file(READ "${IN}" text)
string(REGEX REPLACE "#include \"([^\"]+)\"" "#include <quern/\\1>" text "${text}")
# Written only when it changed, so an unchanged header rebuilds nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
