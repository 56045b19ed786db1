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
# The prefix is the one installed to (`cmake --install --prefix`, or /usr for
# the package), so it is filled in at install time.
set(QUERN_PREFIX "@QUERN_PREFIX@")
configure_file(cmake/quern.pc.in ${PROJECT_BINARY_DIR}/quern.pc.in @ONLY)
install(CODE "set(QUERN_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/quern.pc.in\" \"${PROJECT_BINARY_DIR}/quern.pc\" @ONLY)")
install(FILES ${PROJECT_BINARY_DIR}/quern.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB: one package from these same install rules (prefix /usr).
set(CPACK_PACKAGE_NAME quern)
set(CPACK_PACKAGE_VENDOR "The Quern developers")
set(CPACK_PACKAGE_CONTACT "The Quern developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DBF database packer and a text-mode utility library on an 80x25 CP866 screen")
set(CPACK_PACKAGE_DESCRIPTION "quern-pack compacts an article database of DBF/FPT tables; quern-demo
calls any routine of the library from the shell. The library (windows,
warnings, menus, a file viewer, entry forms, amounts in words) comes with its
headers, a CMake package and quern.pc.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The shared libraries the programs need (ncursesw among them) are found by
# dpkg-shlibdeps; building on the static library needs the ncursesw headers'
# package for the link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libncurses-dev, pkg-config")
include(CPack)
