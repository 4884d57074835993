# The Windows download: qvlconv-<version>-win64.zip with the three programs,
# README and LICENSE side by side at its top and the manual in docs\.
# Included for Windows builds only; the programs are linked statically and
# need nothing else.
install(TARGETS qvlconv qvlinfo qvl2mod RUNTIME DESTINATION . COMPONENT windows_zip)
# As text files with Windows line ends, which any Windows editor opens.
file(GLOB qvl_manual_pages CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/docs/*.md)
foreach(document README.md LICENSE ${qvl_manual_pages})
  file(READ ${PROJECT_SOURCE_DIR}/${document} text)
  string(REPLACE "\n" "\r\n" text "${text}")
  cmake_path(GET document PARENT_PATH folder)
  cmake_path(GET document STEM name)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${document})
  # Written as they are: the manual holds make's "$<", which file(GENERATE)
  # would take for a generator expression.
  file(WRITE ${PROJECT_BINARY_DIR}/zip/${folder}/${name}.txt "${text}")
  if(folder STREQUAL "")
    set(folder .)
  endif()
  install(FILES ${PROJECT_BINARY_DIR}/zip/${folder}/${name}.txt DESTINATION ${folder}
    COMPONENT windows_zip)
endforeach()

set(CPACK_STRIP_FILES ON)
include(${CMAKE_CURRENT_LIST_DIR}/zip_package.cmake)
qvl_zip_package(windows_zip win64 OFF)
