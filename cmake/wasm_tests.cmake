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
