# The browser page as a zip, qvlconv-<version>-web.zip: one folder with the
# page as a static host serves it, and qvlconv.html, the same page in one
# file that opens without a server. Included for the browser build only.
install(DIRECTORY ${QVL_PAGE_DIR}/ DESTINATION . COMPONENT web_zip)

include(${CMAKE_CURRENT_LIST_DIR}/zip_package.cmake)
qvl_zip_package(web_zip web ON)
