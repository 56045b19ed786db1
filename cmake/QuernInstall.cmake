# What `cmake --install` and `cpack` deliver besides the programs: the modules'
# libraries and public headers, the CMake package, quern.pc, the licence.
include(CMakePackageConfigHelpers)

install(TARGETS ${QUERN_MODULES} quern EXPORT QuernTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

set(QUERN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quern)
install(EXPORT QuernTargets NAMESPACE Quern:: DESTINATION ${QUERN_CMAKE_DIR})
# The terminal's folder found ncursesw through pkg-config (its results are cached).
if(NCURSESW_FOUND)
  set(QUERN_NCURSES_FROM_PKGCONFIG TRUE)
else()
  set(QUERN_NCURSES_FROM_PKGCONFIG FALSE)
endif()
configure_package_config_file(cmake/QuernConfig.cmake.in ${PROJECT_BINARY_DIR}/QuernConfig.cmake
  INSTALL_DESTINATION ${QUERN_CMAKE_DIR})
# Before 1.0 a new minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuernConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuernConfig.cmake ${PROJECT_BINARY_DIR}/QuernConfigVersion.cmake
  DESTINATION ${QUERN_CMAKE_DIR})

# quern.pc: the modules in link order (each needs only the ones after it), and
# ncursesw, which a static library cannot carry with it.
set(QUERN_PC_LIBS)
foreach(module IN LISTS QUERN_MODULES)
  get_target_property(name ${module} OUTPUT_NAME)
  if(NOT name)
    set(name ${module})
  endif()
  string(PREPEND QUERN_PC_LIBS "-l${name} ")
endforeach()
set(ncurses_libs "-lncursesw")
if(NCURSESW_FOUND)
  list(TRANSFORM NCURSESW_LIBRARIES PREPEND "-l" OUTPUT_VARIABLE ncurses_libs)
  list(JOIN ncurses_libs " " ncurses_libs)
endif()
if(BUILD_SHARED_LIBS)
  set(QUERN_PC_LIBS_PRIVATE "${ncurses_libs}")
else()
  string(APPEND QUERN_PC_LIBS "${ncurses_libs}")
  set(QUERN_PC_LIBS_PRIVATE "")
endif()
string(STRIP "${QUERN_PC_LIBS}" QUERN_PC_LIBS)
# The prefix is found from where quern.pc lies, so `cmake --install --prefix`
# and a package's staging both give a file that points at its own folder.
file(RELATIVE_PATH QUERN_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" QUERN_PC_TO_PREFIX ${QUERN_PC_TO_PREFIX})
configure_file(cmake/quern.pc.in ${PROJECT_BINARY_DIR}/quern.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quern.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
