# A zip made by CPack, qvlconv-<version>-SUFFIX.zip, of one install component
# only, whatever else the build installs; with TOPLEVEL ON, its files lie in
# one folder of that name.
macro(qvl_zip_package component suffix toplevel)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME qvlconv)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_FILE_NAME qvlconv-${PROJECT_VERSION}-${suffix})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ${toplevel})
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ${toplevel})
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL ${component})
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  include(CPack)
endmacro()
