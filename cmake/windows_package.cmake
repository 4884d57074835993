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

set(CPACK_STRIP_FILES ON)
include(${CMAKE_CURRENT_LIST_DIR}/zip_package.cmake)
qvl_zip_package(windows_zip win64 OFF)
