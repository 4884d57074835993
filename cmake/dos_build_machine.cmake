# The build machine's programs and tools for the DOS build, from a build of
# this project of their own, with the build machine's compiler: what the
# DOS programs are compared with in DOSBox (cmake/dos_tests.cmake), the
# module makers of the tests, the writer of the zip's README.TXT
# (cmake/dos_package.cmake), and that of the rows the DOS programs' table
# names (below).
include(ExternalProject)
set(host_dir ${CMAKE_CURRENT_BINARY_DIR}/build-machine)
ExternalProject_Add(build_machine_programs
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${host_dir}
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_TESTING=OFF
    -DQVL_WARNINGS_AS_ERRORS=${QVL_WARNINGS_AS_ERRORS}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_dir}
    --target qvlconv qvlinfo qvl2mod make_seeds make_largest pack_module dos_readme
      dos_layout_rows
  BUILD_BYPRODUCTS ${host_dir}/dos_readme ${host_dir}/dos_layout_rows
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)


# The rows of the module packers' table by name and mark, which each DOS
# program's table includes (src/packers/song_packers.cc), from the build
# machine's table (tools/dos_layout_rows.cc).
set(qvl_layout_rows ${PROJECT_BINARY_DIR}/generated/packers/layout_rows.inc)
add_custom_command(OUTPUT ${qvl_layout_rows}
  COMMAND ${host_dir}/dos_layout_rows ${qvl_layout_rows}.new
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qvl_layout_rows}.new ${qvl_layout_rows}
  DEPENDS ${host_dir}/dos_layout_rows
  VERBATIM)
foreach(program qvlconv qvlsong1 qvlsong2 qvlsong3 qvlsong4)
  target_sources(${program} PRIVATE ${qvl_layout_rows})
  target_include_directories(${program} PRIVATE ${PROJECT_BINARY_DIR}/generated)
endforeach()
