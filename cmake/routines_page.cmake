# The reference's page of the routines callable by name, from `quern-demo --list`
# (the same registration the evaluator uses). Run as:
#   cmake -DLIST=<quern-demo --list output> -DOUT=<page.md> -P this file
file(STRINGS "${LIST}" lines ENCODING UTF-8)
set(page "# Routines by name {#routines}\n\nEvery routine a script, a code block or a key handler can call by name, by\nmodule, with its arguments as a caller writes them (`[...]` optional, `@` by\nreference) and what it does. The C++ function of the same name is in the\nmodule's header (see the file list).\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^  ([^ ]+\\([^)]*\\)) +(.*)$")
    set(call "${CMAKE_MATCH_1}")
    set(what "${CMAKE_MATCH_2}")
    string(REPLACE "|" "\\|" what "${what}")
    string(APPEND page "| `${call}` | ${what} |\n")
  elseif(line MATCHES "^([A-Z0-9_]+)$")
    string(APPEND page "\n## ${CMAKE_MATCH_1}\n\n| routine | what it does |\n|---|---|\n")
  endif()
endforeach()
file(WRITE "${OUT}" "${page}")
