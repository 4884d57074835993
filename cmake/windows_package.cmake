# The Windows download: qvlconv-<version>-win64.zip with the three programs,
# README and LICENSE side by side at its top. Included for Windows builds
# only; the programs are linked statically and need nothing else.
install(TARGETS qvlconv qvlinfo qvl2mod RUNTIME DESTINATION . COMPONENT windows_zip)
# As text files with Windows line ends, which any Windows editor opens.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE)
foreach(document README.md LICENSE)
  file(READ ${PROJECT_SOURCE_DIR}/${document} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  get_filename_component(name ${document} NAME_WE)
  # Written as they are: README holds make's "$<", which file(GENERATE) would
  # take for a generator expression.
  file(WRITE ${PROJECT_BINARY_DIR}/zip/${name}.txt "${text}")
  install(FILES ${PROJECT_BINARY_DIR}/zip/${name}.txt DESTINATION . COMPONENT windows_zip)
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME qvlconv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME qvlconv-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
# Only what is listed here, whatever else the build installs.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL windows_zip)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)
