# Installation, in the usual places: the command in bin, the two shared libraries in lib,
# the shipped layouts and logo in share/brackwell (which the installed library takes as the
# component's folder), the documents and the licence in share/doc/brackwell. Two install
# components: Runtime, what the program runs on (the Debian package holds it alone), and
# Development, the headers, a CMake package (find_package(Brackwell): Brackwell::brackwell,
# Brackwell::pagewright) and a pkg-config file for programs built against the libraries.

include(CMakePackageConfigHelpers)

set(BRACKWELL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Brackwell)

set_target_properties(brackwell_lib PROPERTIES EXPORT_NAME brackwell)
target_compile_features(brackwell_lib PUBLIC cxx_std_20)

install(TARGETS brackwell_lib pagewright EXPORT BrackwellTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/brackwell)
install(TARGETS brackwell_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/brackwell COMPONENT Development
  FILES_MATCHING PATTERN "*.h"
  PATTERN "cli" EXCLUDE
  PATTERN "office" EXCLUDE)
install(FILES ${BRACKWELL_LAYOUT_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/brackwell COMPONENT Runtime)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/share/doc/copyright
  ${PROJECT_SOURCE_DIR}/docs/layout-format.md
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/brackwell COMPONENT Runtime)

install(EXPORT BrackwellTargets NAMESPACE Brackwell:: DESTINATION ${BRACKWELL_CMAKE_DIR} COMPONENT Development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/BrackwellConfig.cmake.in
  ${PROJECT_BINARY_DIR}/BrackwellConfig.cmake INSTALL_DESTINATION ${BRACKWELL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/BrackwellConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/BrackwellConfig.cmake ${PROJECT_BINARY_DIR}/BrackwellConfigVersion.cmake
  DESTINATION ${BRACKWELL_CMAKE_DIR} COMPONENT Development)

# The .pc file finds the prefix from its own place, so the installed tree can be moved.
set(BRACKWELL_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH PC_PREFIX_FROM_PCDIR /${BRACKWELL_PKGCONFIG_DIR} /)
configure_file(${PROJECT_SOURCE_DIR}/cmake/brackwell.pc.in ${PROJECT_BINARY_DIR}/brackwell.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/brackwell.pc DESTINATION ${BRACKWELL_PKGCONFIG_DIR} COMPONENT Development)
