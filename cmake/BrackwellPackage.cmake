# The Debian package (cpack -G DEB, or the build's "package" target): brackwell_VERSION_ARCH.deb
# holding the Runtime install component under /usr. Its dependencies are found from the
# binaries by dpkg-shlibdeps; the fonts the layouts name are one more, and libcups, which is
# loaded only at the first print job, is recommended.

set(BRACKWELL_PACKAGE_MAINTAINER "Brackwell developers <brackwell@example.org>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brackwell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "owners' profit-and-loss statements from a property-management database")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "brackwell writes owners' profit-and-loss statements from a property-management\n"
  "database (SQLite, or the host application's own Jet .mdb file, which is only read):\n"
  "income and expenses by account, management fees, net profit and depreciation, per\n"
  "property. It writes PDF, PNG, JSON, plain text or CSV, previews in the terminal and\n"
  "prints through CUPS, and at month end writes a statement per owner with an index and\n"
  "a summary of all owners.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

# The package holds what the program runs on; the development files stay with cmake --install.
set(CPACK_COMPONENTS_ALL Runtime)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${BRACKWELL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libcups2)
# The shared libraries get a shlibs file and the ldconfig trigger that Debian asks of them.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
