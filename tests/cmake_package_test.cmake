# Installs the build with DESTDIR, then builds the consumer project against
# the installed CMake package: its targets equal converting by hand with the
# installed qvlconv, a module is converted again only when it changes, and a
# failing conversion fails the build with its message. A song of two files
# is converted from its song file, again when its sample file changes, and
# its sample file, named too, is no module of its own.
#
# With the unpacking helper, a gzipped module in the project converts as
# the module itself, through the helper the install put beside qvlconv.
#
# cmake -DBUILD_DIR=... -DCONSUMER=... -DEXAMPLE=... -DMANUAL=... -DMAKE_LARGEST=...
#       -DPACK_MODULE=...
#       -DDEBIAN_LAYOUT=ON|OFF -DUNPACK=ON|OFF -DGENERATOR=... -DWORK=...
#       -P cmake_package_test.cmake

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(must)
  run(${ARGN})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/music" "${WORK}/by-hand")

set(ENV{DESTDIR} "${WORK}/stage")
must("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr)
unset(ENV{DESTDIR})
set(prefix "${WORK}/stage/usr")

if(DEBIAN_LAYOUT)
  set(man_suffix .1.gz)
  set(docs README.md copyright changelog.gz)
else()
  set(man_suffix .1)
  set(docs README.md LICENSE)
endif()
# Every page of the manual, in docs/ beside README.
file(GLOB manual_pages RELATIVE "${MANUAL}" "${MANUAL}/*.md")
if(NOT manual_pages)
  message(FATAL_ERROR "no pages of the manual in ${MANUAL}")
endif()
list(TRANSFORM manual_pages PREPEND docs/)
list(APPEND docs ${manual_pages})
set(expected lib/cmake/qvlconv/qvlconvConfig.cmake lib/cmake/qvlconv/qvlconvConfigVersion.cmake)
foreach(command qvlconv qvlinfo qvl2mod)
  list(APPEND expected bin/${command} share/man/man1/${command}${man_suffix})
endforeach()
if(UNPACK)
  list(APPEND expected libexec/qvlconv/qvlunpack)
endif()
list(TRANSFORM docs PREPEND share/doc/qvlconv/)
foreach(file IN LISTS expected docs)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "not installed: ${prefix}/${file}")
  endif()
endforeach()

# Names as qvlconv makes them: "intro.v2.mod" gives intro.qvl, "theme"
# stands for theme.mod, an Amiga name "MOD.amiga.pp" gives amiga.qvl and
# "P61.mod" P61.qvl.
file(COPY_FILE "${EXAMPLE}" "${WORK}/music/example.mod")
file(COPY_FILE "${EXAMPLE}" "${WORK}/music/intro.v2.mod")
file(COPY_FILE "${EXAMPLE}" "${WORK}/music/theme.mod")
file(COPY_FILE "${EXAMPLE}" "${WORK}/music/MOD.amiga.pp")
file(COPY_FILE "${EXAMPLE}" "${WORK}/music/P61.mod")
must("${MAKE_LARGEST}" "${WORK}/music/big.mod")
# A Magnetic Fields Packer song and its sample file, in other letters' case.
must("${PACK_MODULE}" MFP "${EXAMPLE}" "${WORK}/music/MFP.tune" "${WORK}/music/smp.TUNE")
set(modules "${WORK}/music/example.mod" "${WORK}/music/intro.v2.mod" "${WORK}/music/theme"
            "${WORK}/music/MOD.amiga.pp" "${WORK}/music/P61.mod" "${WORK}/music/big.mod"
            "${WORK}/music/MFP.tune")
set(targets example intro theme amiga P61 big tune)
if(UNPACK)
  find_program(GZIP gzip REQUIRED)
  execute_process(COMMAND "${GZIP}" -9nc "${EXAMPLE}" OUTPUT_FILE "${WORK}/music/packed.mod.gz"
    COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND modules "${WORK}/music/packed.mod.gz")
  list(APPEND targets packed)
endif()

# The module list goes in through an initial cache, as a list.
function(configure_consumer binary_dir)
  file(WRITE "${WORK}/modules.cmake" "set(MUSIC_MODULES \"${ARGN}\" CACHE STRING \"\")\n")
  run("${CMAKE_COMMAND}" -C "${WORK}/modules.cmake" -S "${CONSUMER}" -B "${binary_dir}"
      -G "${GENERATOR}" "-DCMAKE_PREFIX_PATH=${prefix}")
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(consumer "${WORK}/consumer")
configure_consumer("${consumer}" ${modules} "${WORK}/music/smp.TUNE")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer project does not configure:\n${out}")
endif()
must("${CMAKE_COMMAND}" --build "${consumer}")

function(expect_converted_by_hand target module)
  must("${CMAKE_COMMAND}" -E chdir "${WORK}/by-hand" "${prefix}/bin/qvlconv" "${module}")
  run("${CMAKE_COMMAND}" -E compare_files "${consumer}/music/${target}.qvl"
      "${WORK}/by-hand/${target}.qvl")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${consumer}/music/${target}.qvl differs from converting ${module}")
  endif()
endfunction()
foreach(target module IN ZIP_LISTS targets modules)
  expect_converted_by_hand(${target} "${module}")
endforeach()
if(UNPACK)
  run("${CMAKE_COMMAND}" -E compare_files "${consumer}/music/packed.qvl"
      "${consumer}/music/example.qvl")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the gzipped example did not convert as the example does")
  endif()
endif()

# Nothing changed, nothing is converted.
must("${CMAKE_COMMAND}" --build "${consumer}")
if(out MATCHES "Converting ")
  message(FATAL_ERROR "unchanged modules were converted again:\n${out}")
endif()

# A changed module, and only that one, is converted again.
file(COPY_FILE "${WORK}/music/big.mod" "${WORK}/music/example.mod")
must("${CMAKE_COMMAND}" --build "${consumer}")
if(NOT out MATCHES "Converting example.mod" OR
   out MATCHES "Converting (intro|theme|big|MOD|P61)")
  message(FATAL_ERROR "expected example.mod alone to be converted again:\n${out}")
endif()
expect_converted_by_hand(example "${WORK}/music/example.mod")

# A changed sample file (bytes behind its samples, which do not count)
# converts its song again, and nothing else.
file(APPEND "${WORK}/music/smp.TUNE" "more")
must("${CMAKE_COMMAND}" --build "${consumer}")
if(NOT out MATCHES "Converting MFP.tune" OR out MATCHES "Converting (example|intro|theme|big|smp)")
  message(FATAL_ERROR "expected MFP.tune alone to be converted again:\n${out}")
endif()
expect_converted_by_hand(tune "${WORK}/music/MFP.tune")

# A module that fails to convert fails the build, with qvlconv's message.
file(WRITE "${WORK}/music/theme.mod" "not a module")
run("${CMAKE_COMMAND}" --build "${consumer}")
if(status EQUAL 0 OR NOT out MATCHES "theme.mod is not a ProTracker module!")
  message(FATAL_ERROR "a broken module did not fail the build with its message:\n${out}")
endif()

# Two modules that would make one target are refused when configuring.
configure_consumer("${WORK}/clash" "${WORK}/music/example.mod" "${WORK}/by-hand/example.qvl")
if(status EQUAL 0 OR NOT out MATCHES "two modules would be converted to")
  message(FATAL_ERROR "two modules for one target were not refused:\n${out}")
endif()
