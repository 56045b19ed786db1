# The library's modules: each folder's target says here which of its headers
# are public. Those are copied under ${QUERN_INCLUDE_DIR}/quern/<folder>/ (their
# includes written as <quern/...>), installed under include/quern/ and offered
# to consumers as the target Quern::<module>; every other header of the folder
# stays internal, reachable only from inside this source tree.

set(QUERN_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
# Shared libraries of one 0.y series keep their interface; the next y may break it.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(QUERN_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
else()
  set(QUERN_SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

# quern_module(<target> PUBLIC_HEADERS <header>...)
# The target is one of the installed modules, with the public headers named
# (paths relative to the folder's CMakeLists.txt). Call it in the folder that
# makes the target, after add_library. A module links only modules made before it.
function(quern_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "PUBLIC_HEADERS")
  string(REGEX REPLACE "^quern_" "" module ${target})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(copies)
  foreach(header IN LISTS arg_PUBLIC_HEADERS)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    set(copy ${QUERN_INCLUDE_DIR}/quern/${folder}/${header})
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${copy} -P ${PROJECT_SOURCE_DIR}/cmake/public_header.cmake
      DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/public_header.cmake
      VERBATIM)
    list(APPEND copies ${copy})
  endforeach()
  target_sources(${target} PUBLIC FILE_SET HEADERS BASE_DIRS ${QUERN_INCLUDE_DIR} FILES ${copies})
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${module} VERSION ${PROJECT_VERSION} SOVERSION ${QUERN_SOVERSION})
  add_library(Quern::${module} ALIAS ${target})
  set_property(GLOBAL APPEND PROPERTY QUERN_MODULES ${target})
  set_property(GLOBAL APPEND PROPERTY QUERN_PUBLIC_HEADERS ${copies})
endfunction()
