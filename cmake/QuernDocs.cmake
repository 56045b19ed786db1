# The reference in HTML (target docs), from the public headers' comments, the
# overview in doc/reference.md and the routines quern-demo lists; installed
# under share/doc/quern/html. Built with everything when Doxygen is there.
set(QUERN_DOCS AUTO CACHE STRING "Build the HTML reference: AUTO (when Doxygen is installed), ON or OFF")
set_property(CACHE QUERN_DOCS PROPERTY STRINGS AUTO ON OFF)
if(NOT QUERN_DOCS)
  return()
endif()
if(QUERN_DOCS STREQUAL "ON")
  find_package(Doxygen REQUIRED)
else()
  find_package(Doxygen QUIET)
  if(NOT DOXYGEN_FOUND)
    message(STATUS "Doxygen not found: no HTML reference (apt-get install doxygen for it)")
    return()
  endif()
endif()

set(QUERN_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
file(MAKE_DIRECTORY ${QUERN_DOCS_DIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/Doxyfile.in ${PROJECT_BINARY_DIR}/Doxyfile @ONLY)
add_custom_command(OUTPUT ${QUERN_DOCS_DIR}/routines.md
  COMMAND quern-demo --list > ${QUERN_DOCS_DIR}/routines.txt
  COMMAND ${CMAKE_COMMAND} -DLIST=${QUERN_DOCS_DIR}/routines.txt -DOUT=${QUERN_DOCS_DIR}/routines.md
          -P ${PROJECT_SOURCE_DIR}/cmake/routines_page.cmake
  DEPENDS quern-demo ${PROJECT_SOURCE_DIR}/cmake/routines_page.cmake
  WORKING_DIRECTORY ${QUERN_DOCS_DIR})
get_property(headers GLOBAL PROPERTY QUERN_PUBLIC_HEADERS)
add_custom_command(OUTPUT ${QUERN_DOCS_DIR}/html/index.html
  COMMAND ${DOXYGEN_EXECUTABLE} ${PROJECT_BINARY_DIR}/Doxyfile
  DEPENDS ${headers} ${QUERN_DOCS_DIR}/routines.md ${PROJECT_SOURCE_DIR}/doc/reference.md
          ${PROJECT_BINARY_DIR}/Doxyfile
  COMMENT "The HTML reference in ${QUERN_DOCS_DIR}/html")
add_custom_target(docs ALL DEPENDS ${QUERN_DOCS_DIR}/html/index.html)
if(QUERN_INSTALL)
  install(DIRECTORY ${QUERN_DOCS_DIR}/html DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
