# What `cmake --install` puts where: the three commands and qvlconv's
# unpacking helper, their man pages, the documentation (README and the
# manual in docs/), and a CMake package
# with which other projects convert their modules at build time.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# A Debian package wants compressed man pages and changelog, and the licence
# as the copyright file; a plain install keeps the files as they are.
option(QVL_DEBIAN_LAYOUT "Install the files the way a Debian package lays them out" OFF)

set(qvl_commands qvlconv qvlinfo qvl2mod)
install(TARGETS ${qvl_commands} EXPORT qvlconvTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# qvlconv's helper for packed modules: not a command, so not on PATH, and
# where qvlconv looks for it (cmake/unpack.cmake).
if(TARGET qvlunpack)
  install(TARGETS qvlunpack RUNTIME DESTINATION ${QVL_HELPER_INSTALL_DIR})
endif()

set(qvl_man_pages)
foreach(command IN LISTS qvl_commands)
  list(APPEND qvl_man_pages ${PROJECT_SOURCE_DIR}/man/${command}.1)
endforeach()

if(QVL_DEBIAN_LAYOUT)
  find_program(QVL_GZIP gzip REQUIRED)
  # gzip -9n, as Debian's packaging tools compress: no name or time stamp in
  # the header, so that the package is reproducible.
  set(qvl_compressed)
  foreach(file IN LISTS qvl_man_pages ITEMS ${PROJECT_SOURCE_DIR}/packaging/changelog)
    cmake_path(GET file FILENAME name)
    set(copy ${PROJECT_BINARY_DIR}/compressed/${name})
    add_custom_command(OUTPUT ${copy}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${copy}
      COMMAND ${QVL_GZIP} -9nf ${copy}
      DEPENDS ${file}
      VERBATIM)
    list(APPEND qvl_compressed ${copy}.gz)
  endforeach()
  add_custom_target(compressed_docs ALL DEPENDS ${qvl_compressed})
  list(TRANSFORM qvl_man_pages REPLACE "^.*/([^/]*)$" "${PROJECT_BINARY_DIR}/compressed/\\1.gz"
    OUTPUT_VARIABLE qvl_compressed_man_pages)
  install(FILES ${qvl_compressed_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/compressed/changelog.gz README.md
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
else()
  install(FILES ${qvl_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
# The manual beside README, in docs/ as in the source tree, so that README's
# links lead to it. Its pages stay uncompressed for the same reason.
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.md")

# find_package(qvlconv): the commands as qvlconv::qvlconv, qvlconv::qvlinfo
# and qvlconv::qvl2mod, and qvlconv_add_modules().
set(qvl_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/qvlconv)
install(EXPORT qvlconvTargets NAMESPACE qvlconv:: DESTINATION ${qvl_cmake_dir})
# qvlconv_add_modules() names targets with qvlconv's own list of prefixes,
# and finds sample files by its own pairs of them (qvl_name_prefixes,
# qvl_sample_files, from cmake/name_prefixes.cmake).
configure_package_config_file(cmake/qvlconvConfig.cmake.in
  ${PROJECT_BINARY_DIR}/qvlconvConfig.cmake
  INSTALL_DESTINATION ${qvl_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qvlconvConfigVersion.cmake
  COMPATIBILITY SameMajorVersion
  # Only commands: a project of any pointer size can run them.
  ARCH_INDEPENDENT)
install(FILES
  ${PROJECT_BINARY_DIR}/qvlconvConfig.cmake
  ${PROJECT_BINARY_DIR}/qvlconvConfigVersion.cmake
  cmake/qvlconv_add_modules.cmake
  DESTINATION ${qvl_cmake_dir})
