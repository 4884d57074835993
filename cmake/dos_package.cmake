# The DOS download: qvlconv-<version>-dos.zip with the three programs, the
# three helper programs that qvlconv runs for the module packers' layouts and
# README.TXT, which says what they do and take, what they need, every
# message and what they cannot do, with the licence beside it, both in DOS
# line ends. Included for the dos preset only.
install(TARGETS qvlconv qvlinfo qvl2mod qvlsong1 qvlsong2 qvlsong3 qvlsong4 RUNTIME DESTINATION . COMPONENT dos_zip)
# README.TXT from its template, with the layouts' names, the memory table
# and the messages that the manual and the table hold (tools/dos_readme.cc).
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/zip/README.TXT
  COMMAND ${host_dir}/dos_readme ${PROJECT_SOURCE_DIR}/packaging/dos/README.TXT
    ${PROJECT_SOURCE_DIR}/docs ${PROJECT_BINARY_DIR}/zip/README.TXT
  DEPENDS ${host_dir}/dos_readme ${PROJECT_SOURCE_DIR}/packaging/dos/README.TXT
    ${PROJECT_SOURCE_DIR}/docs/dos.md ${PROJECT_SOURCE_DIR}/docs/messages.md
  VERBATIM)
add_custom_target(dos_readme ALL DEPENDS ${PROJECT_BINARY_DIR}/zip/README.TXT)
install(FILES ${PROJECT_BINARY_DIR}/zip/README.TXT DESTINATION . COMPONENT dos_zip)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE text)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${PROJECT_BINARY_DIR}/zip/LICENSE.TXT "${text}")
install(FILES ${PROJECT_BINARY_DIR}/zip/LICENSE.TXT DESTINATION . COMPONENT dos_zip)

include(${CMAKE_CURRENT_LIST_DIR}/zip_package.cmake)
qvl_zip_package(dos_zip dos OFF)
