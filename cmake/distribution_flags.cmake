# Debian builds its packages with the flags dpkg-buildflags gives: hardening
# (-D_FORTIFY_SOURCE=2, -fstack-protector-strong, -Werror=format-security,
# -Wl,-z,relro) and a file prefix map for reproducible builds. A packager
# usually passes them as CPPFLAGS/CXXFLAGS/LDFLAGS; this asks dpkg-buildflags
# itself, for the package preset.
option(QVL_DPKG_BUILDFLAGS "Compile and link with the flags of dpkg-buildflags" OFF)

if(QVL_DPKG_BUILDFLAGS)
  find_program(QVL_DPKG_BUILDFLAGS_PROGRAM dpkg-buildflags REQUIRED)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # Run from the source tree, so that the prefix map names it.
    execute_process(
      COMMAND "${QVL_DPKG_BUILDFLAGS_PROGRAM}" --get ${kind}
      WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
      OUTPUT_VARIABLE qvl_dpkg_${kind}
      OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  # Before the build type's flags, so that Release keeps its -O3.
  string(APPEND CMAKE_CXX_FLAGS " ${qvl_dpkg_CPPFLAGS} ${qvl_dpkg_CXXFLAGS}")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " ${qvl_dpkg_LDFLAGS}")
  message(STATUS "dpkg-buildflags: ${qvl_dpkg_CPPFLAGS} ${qvl_dpkg_CXXFLAGS} ${qvl_dpkg_LDFLAGS}")
endif()
