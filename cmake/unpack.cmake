# Packed modules (PowerPacker, XPK, gzip, bzip2, xz, Pack-Ice, ...) are
# unpacked by qvlunpack, a helper program linked with Debian's libancient
# (the decompressors), liblzma (xz) and libseccomp (its lock), all found
# with pkg-config; Pack-Ice is its own code. The commands stay linked as
# they are: libancient is a shared C++ library, and linking it into them
# would make every run pay the dynamic C++ runtime's start-up; only a
# packed source pays one process start.
#
# QVL_UNPACK: AUTO (the default) builds the helper where the libraries are
# found, looking again at every configure; ON requires them; OFF leaves it
# out. Windows and the browser cannot have it. QVL_UNPACK_BUILT says what
# came of it, for the rest of the build and for scripts (fuzz/run).
set(QVL_UNPACK AUTO CACHE STRING
  "Build the unpacking helper qvlunpack (libancient, liblzma, libseccomp): AUTO, ON or OFF")
set_property(CACHE QVL_UNPACK PROPERTY STRINGS AUTO ON OFF)
set(QVL_UNPACK_BUILT OFF)
if(WIN32 OR EMSCRIPTEN)
  if(QVL_UNPACK STREQUAL "ON")
    message(FATAL_ERROR "QVL_UNPACK: this platform cannot run the unpacking helper")
  endif()
elseif(QVL_UNPACK)  # ON or AUTO
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(LIBANCIENT QUIET IMPORTED_TARGET libancient)
    pkg_check_modules(LIBLZMA QUIET IMPORTED_TARGET liblzma)
    pkg_check_modules(LIBSECCOMP QUIET IMPORTED_TARGET libseccomp)
  endif()
  if(LIBANCIENT_FOUND AND LIBLZMA_FOUND AND LIBSECCOMP_FOUND)
    set(QVL_UNPACK_BUILT ON)
  elseif(QVL_UNPACK STREQUAL "ON")
    message(FATAL_ERROR "QVL_UNPACK needs libancient, liblzma and libseccomp (Debian: "
      "libancient-dev liblzma-dev libseccomp-dev) found with pkg-config")
  endif()
endif()
set(QVL_UNPACK_BUILT ${QVL_UNPACK_BUILT} CACHE INTERNAL "Whether qvlunpack is built")
if(NOT QVL_UNPACK_BUILT)
  message(STATUS "qvlunpack is not built: packed modules are refused "
    "(libancient-dev, liblzma-dev and libseccomp-dev with pkg-config unpack them)")
  return()
endif()

# Where an install puts the helper, as qvlconv looks for it: relative to
# its own directory, so that an install anywhere (--prefix, DESTDIR) finds
# its own helper.
include(GNUInstallDirs)
set(QVL_HELPER_INSTALL_DIR ${CMAKE_INSTALL_LIBEXECDIR}/qvlconv)
if(IS_ABSOLUTE "${QVL_HELPER_INSTALL_DIR}")
  set(qvl_helper_lookup "${QVL_HELPER_INSTALL_DIR}")
else()
  file(RELATIVE_PATH qvl_helper_lookup ${CMAKE_INSTALL_FULL_BINDIR}
    ${CMAKE_INSTALL_FULL_LIBEXECDIR}/qvlconv)
endif()
set_property(SOURCE src/commands/packed_source.cc APPEND PROPERTY COMPILE_DEFINITIONS
  QVL_UNPACK QVL_HELPER_DIRECTORY="${qvl_helper_lookup}")

# The unpacking code, for the helper and, built as the rest, for the fuzz
# target and its replay.
set(QVL_UNPACKING_SOURCES
  src/unpack/bzip2_size.cc
  src/unpack/empty_gzip.cc
  src/unpack/library.cc
  src/unpack/pack_ice.cc
  src/unpack/unpack.cc
  src/unpack/xz.cc)
add_library(qvl_unpacking STATIC ${QVL_UNPACKING_SOURCES})
target_include_directories(qvl_unpacking PUBLIC src)
target_link_libraries(qvl_unpacking PUBLIC qvl_build_flags PkgConfig::LIBANCIENT
  PkgConfig::LIBLZMA)
if(QVL_FUZZ)
  target_compile_options(qvl_unpacking PRIVATE -fsanitize=fuzzer-no-link)
endif()

# The helper itself is built without the sanitizers, which can run neither
# under its address-space limit nor under its system-call filter: it is
# tested as it ships, and its unpacking code is sanitized in the fuzz target.
add_executable(qvlunpack
  src/commands/qvlunpack_main.cc
  ${QVL_UNPACKING_SOURCES}
  src/io/file_posix.cc
  src/io/input_stream.cc
  src/io/lockdown_posix.cc
  src/io/system_reason_posix.cc
  src/io/wide_text.cc)
target_include_directories(qvlunpack PRIVATE src)
target_link_libraries(qvlunpack PRIVATE qvl_warning_flags PkgConfig::LIBANCIENT
  PkgConfig::LIBLZMA PkgConfig::LIBSECCOMP)
# Building qvlconv builds what it runs.
add_dependencies(qvlconv qvlunpack)
