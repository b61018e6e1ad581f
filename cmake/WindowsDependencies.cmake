# The third-party code of the Windows build, compiled here from the Debian source packages
# that scripts/fetch-sources.sh unpacks (nothing third-party is committed): SQLite as its
# amalgamation, pugixml, and GoogleTest from libgtest-dev's sources for the tests. Every
# library is static, and so is the C and C++ runtime, so that the DLLs and programs import
# only system DLLs.

set(BRACKWELL_DEPS_DIR ${CMAKE_SOURCE_DIR}/.deps CACHE PATH "Where scripts/fetch-sources.sh unpacked the source packages")
foreach(package sqlite3 pugixml)
  if(NOT EXISTS ${BRACKWELL_DEPS_DIR}/${package})
    message(FATAL_ERROR "The source of ${package} is missing from ${BRACKWELL_DEPS_DIR}: run scripts/fetch-sources.sh "
      "(scripts/install-deps.sh runs it)")
  endif()
endforeach()

add_link_options(-static -static-libgcc -static-libstdc++)
# Windows 7 is the oldest system whose API the platform layer uses.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)

# SQLite: the amalgamation is generated once from the source tree by its own makefile.
set(SQLITE_AMALGAMATION_DIR ${CMAKE_BINARY_DIR}/_deps/sqlite-amalgamation)
if(NOT EXISTS ${SQLITE_AMALGAMATION_DIR}/sqlite3.c)
  message(STATUS "Generating the SQLite amalgamation")
  file(REMOVE_RECURSE ${SQLITE_AMALGAMATION_DIR})
  file(MAKE_DIRECTORY ${SQLITE_AMALGAMATION_DIR})
  execute_process(COMMAND env -u CC -u CXX ${BRACKWELL_DEPS_DIR}/sqlite3/configure --disable-tcl
    WORKING_DIRECTORY ${SQLITE_AMALGAMATION_DIR} OUTPUT_QUIET ERROR_VARIABLE sqlite_errors RESULT_VARIABLE sqlite_result)
  if(sqlite_result EQUAL 0)
    execute_process(COMMAND make sqlite3.c WORKING_DIRECTORY ${SQLITE_AMALGAMATION_DIR}
      OUTPUT_QUIET ERROR_VARIABLE sqlite_errors RESULT_VARIABLE sqlite_result)
  endif()
  if(NOT sqlite_result EQUAL 0)
    file(REMOVE ${SQLITE_AMALGAMATION_DIR}/sqlite3.c)
    message(FATAL_ERROR "Generating the SQLite amalgamation failed (it needs cc, make and tclsh):\n${sqlite_errors}")
  endif()
endif()
add_library(sqlite3_static STATIC ${SQLITE_AMALGAMATION_DIR}/sqlite3.c)
target_include_directories(sqlite3_static SYSTEM PUBLIC ${SQLITE_AMALGAMATION_DIR})
target_compile_definitions(sqlite3_static PRIVATE SQLITE_THREADSAFE=1 SQLITE_ENABLE_COLUMN_METADATA
  SQLITE_OMIT_LOAD_EXTENSION SQLITE_DEFAULT_FOREIGN_KEYS=0)
target_compile_options(sqlite3_static PRIVATE -w)
add_library(PkgConfig::SQLITE3 ALIAS sqlite3_static)

# pugixml: its one source file.
add_library(pugixml_static STATIC ${BRACKWELL_DEPS_DIR}/pugixml/src/pugixml.cpp)
target_include_directories(pugixml_static SYSTEM PUBLIC ${BRACKWELL_DEPS_DIR}/pugixml/src)
target_compile_options(pugixml_static PRIVATE -w)
add_library(pugixml::pugixml ALIAS pugixml_static)

# GoogleTest from the sources libgtest-dev installs.
if(BRACKWELL_TESTS)
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL SYSTEM)  # GTest::gtest and the others
endif()
