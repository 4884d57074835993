# The tests of the Windows build, run under wine (the build's emulator):
# included by tests/CMakeLists.txt when cross-compiling.

# Windows programs run under wine need nothing beside them.
target_link_options(unit_tests PRIVATE -static)
# Discovery runs the tests under wine; its first start also creates the wine
# prefix, which takes several seconds.
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 120 PROPERTIES FIXTURES_REQUIRED wine)

# The end-to-end tests start the Windows programs through wine. They are
# built for the build machine, which has what they use (fork, FIFOs,
# signals) and which starts wine; they come from a build of this project of
# their own, with the build machine's compiler, and join this build's tests.
include(ExternalProject)
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "|" launcher)
set(host_dir ${CMAKE_CURRENT_BINARY_DIR}/build-machine)
ExternalProject_Add(build_machine_tests
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${host_dir}
  LIST_SEPARATOR |
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DQVL_WARNINGS_AS_ERRORS=${QVL_WARNINGS_AS_ERRORS}
    -DQVL_TEST_LAUNCHER=${launcher}
    -DQVL_TEST_PROGRAM_DIR=${PROJECT_BINARY_DIR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${host_dir} --target end_to_end_tests
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)
add_dependencies(build_machine_tests qvlconv qvlinfo qvl2mod)
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
  "${host_dir}/tests/end_to_end_tests[1]_include.cmake")

# The wine server that the tests started ends with them.
list(GET CMAKE_CROSSCOMPILING_EMULATOR 1 wine_prefix)
add_test(NAME stop_wine_server COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${wine_prefix}
  wineserver -k)
set_tests_properties(stop_wine_server PROPERTIES FIXTURES_CLEANUP wine)
