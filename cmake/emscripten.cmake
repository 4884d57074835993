# Builds the browser page's WebAssembly module with Debian's emscripten and
# runs what the build runs, the tests included, under node.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# The JavaScript glue of emscripten 3.1.6 loads its .wasm with fetch() where
# fetch exists, as it does in node 18 and newer, and fetch cannot read a
# file path; without it the glue reads the file.
find_program(QVL_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QVL_NODE} --no-experimental-fetch)

# Linking with optimisation runs emscripten's JavaScript optimiser under
# node, which needs Debian's acorn from /usr/share/nodejs; Debian's node does
# not search there by itself.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
