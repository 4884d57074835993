# The browser page as a zip, qvlconv-<version>-web.zip: one folder with the
# page as a static host serves it, and qvlconv.html, the same page in one
# file that opens without a server. Included for the browser build only.
install(DIRECTORY ${QVL_PAGE_DIR}/ DESTINATION . COMPONENT web_zip)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME qvlconv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME qvlconv-${PROJECT_VERSION}-web)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# Only the page, whatever else the build installs.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL web_zip)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
include(CPack)
