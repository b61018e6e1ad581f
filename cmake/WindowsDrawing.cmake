# The drawing libraries of the Windows build, compiled here from the Debian source packages
# that scripts/fetch-sources.sh unpacks: pixman, libpng and cairo, with zlib from
# libz-mingw-w64-dev. cairo gets only what the engine draws with: image surfaces, PNG, PDF,
# the Windows GDI and printing surfaces and the Windows font backend. Everything is static;
# no tests, tools or documentation of these libraries are built.
#
# Defines cairo::cairo.

set(BRACKWELL_DEPS_DIR ${CMAKE_SOURCE_DIR}/.deps CACHE PATH "Where scripts/fetch-sources.sh unpacked the source packages")
foreach(package pixman libpng1.6 cairo)
  if(NOT EXISTS ${BRACKWELL_DEPS_DIR}/${package})
    message(FATAL_ERROR "The source of ${package} is missing from ${BRACKWELL_DEPS_DIR}: run scripts/fetch-sources.sh "
      "(scripts/install-deps.sh runs it)")
  endif()
endforeach()
set(drawing_config_dir ${CMAKE_BINARY_DIR}/_deps/drawing-config)

# zlib: the static library of libz-mingw-w64-dev.
find_library(MINGW_ZLIB NAMES libz.a REQUIRED)
find_path(MINGW_ZLIB_INCLUDE zlib.h REQUIRED)
add_library(zlib_static STATIC IMPORTED)
set_target_properties(zlib_static PROPERTIES IMPORTED_LOCATION ${MINGW_ZLIB})
target_include_directories(zlib_static SYSTEM INTERFACE ${MINGW_ZLIB_INCLUDE})

# pixman, with the SSE2 path (every 64-bit processor has SSE2, and the 32-bit build's
# toolchain asks for it) and the SSSE3 path, which pixman picks at run time.
set(pixman_dir ${BRACKWELL_DEPS_DIR}/pixman/pixman)
file(WRITE ${drawing_config_dir}/pixman/config.h
  "#define PACKAGE \"pixman\"\n#define USE_SSE2 1\n#define USE_SSSE3 1\n#define SIZEOF_LONG 4\n"
  "#define HAVE_BUILTIN_CLZ 1\n#define HAVE_GCC_VECTOR_EXTENSIONS 1\n")
set(pixman_sources)
foreach(name pixman pixman-access pixman-access-accessors pixman-bits-image pixman-combine32 pixman-combine-float
    pixman-conical-gradient pixman-filter pixman-x86 pixman-arm pixman-ppc pixman-mips pixman-edge pixman-edge-accessors pixman-fast-path
    pixman-glyph pixman-general pixman-gradient-walker pixman-image pixman-implementation pixman-linear-gradient
    pixman-matrix pixman-noop pixman-radial-gradient pixman-region16 pixman-region32 pixman-solid-fill
    pixman-timer pixman-trap pixman-utils pixman-sse2 pixman-ssse3)
  list(APPEND pixman_sources ${pixman_dir}/${name}.c)
endforeach()
set_source_files_properties(${pixman_dir}/pixman-ssse3.c PROPERTIES COMPILE_OPTIONS -mssse3)
add_library(pixman_static STATIC ${pixman_sources})
target_include_directories(pixman_static SYSTEM PUBLIC ${pixman_dir} PRIVATE ${drawing_config_dir}/pixman)
target_compile_definitions(pixman_static PRIVATE HAVE_CONFIG_H)
target_compile_options(pixman_static PRIVATE -w)

# libpng, configured as its own prebuilt defaults say.
set(libpng_dir ${BRACKWELL_DEPS_DIR}/libpng1.6)
configure_file(${libpng_dir}/scripts/pnglibconf.h.prebuilt ${drawing_config_dir}/libpng/pnglibconf.h COPYONLY)
set(libpng_sources)
foreach(name png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite
    pngwtran pngwutil)
  list(APPEND libpng_sources ${libpng_dir}/${name}.c)
endforeach()
add_library(libpng_static STATIC ${libpng_sources})
target_include_directories(libpng_static SYSTEM PUBLIC ${libpng_dir} ${drawing_config_dir}/libpng)
target_link_libraries(libpng_static PUBLIC zlib_static)
target_compile_options(libpng_static PRIVATE -w)

# cairo: its source lists come from its own Makefile.sources.
set(cairo_dir ${BRACKWELL_DEPS_DIR}/cairo/src)
file(READ ${cairo_dir}/Makefile.sources cairo_makefile)
string(REPLACE "\\\n" " " cairo_makefile "${cairo_makefile}")
set(cairo_sources)
foreach(list cairo_sources _cairo_font_subset_sources _cairo_pdf_operators_sources _cairo_deflate_stream_sources
    cairo_png_sources cairo_pdf_sources cairo_win32_sources cairo_win32_font_sources)
  string(REGEX MATCH "\n${list} *=([^\n]*)" definition "${cairo_makefile}")
  if(NOT definition)
    message(FATAL_ERROR "${cairo_dir}/Makefile.sources does not define ${list}")
  endif()
  string(REGEX MATCHALL "[A-Za-z0-9_/-]+\\.c" files "${CMAKE_MATCH_1}")
  foreach(file ${files})
    list(APPEND cairo_sources ${cairo_dir}/${file})
  endforeach()
endforeach()
file(WRITE ${drawing_config_dir}/cairo/cairo-features.h
  "#ifndef CAIRO_FEATURES_H\n#define CAIRO_FEATURES_H 1\n"
  "#define CAIRO_HAS_IMAGE_SURFACE 1\n#define CAIRO_HAS_RECORDING_SURFACE 1\n#define CAIRO_HAS_OBSERVER_SURFACE 1\n"
  "#define CAIRO_HAS_MIME_SURFACE 1\n#define CAIRO_HAS_USER_FONT 1\n#define CAIRO_HAS_PNG_FUNCTIONS 1\n"
  "#define CAIRO_HAS_PDF_SURFACE 1\n#define CAIRO_HAS_WIN32_SURFACE 1\n#define CAIRO_HAS_WIN32_FONT 1\n"
  "#endif\n")
# 128-bit integers and the sizes of pointers follow the bitness.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(cairo_word_config "#define HAVE___UINT128_T 1\n#define SIZEOF_SIZE_T 8\n#define SIZEOF_VOID_P 8\n")
else()
  set(cairo_word_config "#define SIZEOF_SIZE_T 4\n#define SIZEOF_VOID_P 4\n")
endif()
file(WRITE ${drawing_config_dir}/cairo/config.h
  "#define HAVE_STDINT_H 1\n#define HAVE_INTTYPES_H 1\n#define HAVE_UINT64_T 1\n"
  "#define HAVE_CXX11_ATOMIC_PRIMITIVES 1\n#define HAS_PIXMAN_GLYPHS 1\n#define HAVE_ZLIB 1\n#define HAVE_IO_H 1\n"
  "#define HAVE_FCNTL_H 1\n#define HAVE_UNISTD_H 1\n#define HAVE_SYS_STAT_H 1\n#define HAVE_SYS_TYPES_H 1\n"
  "#define HAVE_TIME_H 1\n#define SIZEOF_INT 4\n#define SIZEOF_LONG 4\n#define SIZEOF_LONG_LONG 8\n"
  "${cairo_word_config}")
# A static cairo initialises its locks in no DllMain of its own: cairo-static-init.c does it
# before any code of the program runs; it goes into every binary that links cairo.
add_library(cairo_static STATIC ${cairo_sources})
target_sources(cairo_static INTERFACE ${CMAKE_CURRENT_LIST_DIR}/cairo-static-init.c)
target_include_directories(cairo_static SYSTEM PUBLIC ${cairo_dir} ${drawing_config_dir}/cairo)
target_compile_definitions(cairo_static PUBLIC CAIRO_WIN32_STATIC_BUILD=1 PRIVATE HAVE_CONFIG_H)
target_link_libraries(cairo_static PUBLIC pixman_static libpng_static zlib_static gdi32 msimg32 user32)
target_compile_options(cairo_static PRIVATE -w)
add_library(cairo::cairo ALIAS cairo_static)
