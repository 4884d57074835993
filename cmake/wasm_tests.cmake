# The tests of the browser build, run under node (the build's emulator):
# included by tests/CMakeLists.txt when building with emscripten.

# The unit tests as they are, in the module's own in-memory file system.
target_link_options(unit_tests PRIVATE -sALLOW_MEMORY_GROWTH=1)
gtest_discover_tests(unit_tests)

# The replays read the committed corpora from the build machine's disk.
add_fuzz_regression_tests()
foreach(target ${QVL_FUZZ_TARGETS})
  target_link_options(${target}_replay PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1)
endforeach()

# The native commands and tools, built from the same tree for the build
# machine, to compare the page's module with.
include(ExternalProject)
set(native_dir ${CMAKE_CURRENT_BINARY_DIR}/build-machine)
ExternalProject_Add(native_commands
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${native_dir}
  CMAKE_ARGS
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DQVL_WARNINGS_AS_ERRORS=${QVL_WARNINGS_AS_ERRORS}
    -DBUILD_TESTING=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${native_dir}
    --target qvlconv qvlinfo qvl2mod make_seeds make_largest pack_module
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)

# The module under node against the native commands.
add_test(NAME web_module_against_native_commands
  COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --test ${CMAKE_CURRENT_SOURCE_DIR}/web_module_test.mjs)
set_tests_properties(web_module_against_native_commands PROPERTIES
  ENVIRONMENT "QVL_WEB_MODULE=$<TARGET_FILE:qvlweb>;QVL_NATIVE_DIR=${native_dir};QVL_SOURCE_DIR=${PROJECT_SOURCE_DIR}")

# The page in headless Chromium, served from 127.0.0.1.
find_program(QVL_CHROMIUM NAMES chromium chromium-browser)
if(QVL_CHROMIUM)
  add_test(NAME web_page_in_chromium
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --test ${CMAKE_CURRENT_SOURCE_DIR}/web_page_test.mjs)
  set_tests_properties(web_page_in_chromium PROPERTIES
    ENVIRONMENT "QVL_PAGE_DIR=${QVL_PAGE_DIR};QVL_NATIVE_DIR=${native_dir};QVL_SOURCE_DIR=${PROJECT_SOURCE_DIR};QVL_CHROMIUM=${QVL_CHROMIUM};QVL_SCREENSHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/screenshots"
    TIMEOUT 300
    # It measures how long the first conversion takes: alone, not beside
    # the other tests.
    RUN_SERIAL ON)
else()
  message(STATUS "chromium not found: the page is not tested in a browser (Debian package chromium)")
endif()
