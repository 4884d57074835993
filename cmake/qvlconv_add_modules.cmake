# qvlconv_add_modules(<target> <outdir> <module>...)
#
# Converts each ProTracker module into a Quarvel module in <outdir> at build
# time and adds <target>, built by default, that depends on all of them.
# Relative module names are taken from the current source directory, a
# relative <outdir> from the current binary directory. A module is converted
# again only when it changes; a failing conversion fails the build, with
# qvlconv's message in the build's output.
#
# Each target is named as qvlconv names it: the module's base name up to its
# first '.', with ".qvl"; a base name that starts with a format's prefix
# ("mod.", "P61.", in any letter case) and has a name behind it is taken from
# behind the prefix. A name without a '.' stands for NAME.mod, as it does on
# qvlconv's command line.
function(qvlconv_add_modules target outdir)
  if(ARGC LESS 3)
    message(FATAL_ERROR "qvlconv_add_modules(${target} ${outdir}): no modules named")
  endif()
  if(NOT TARGET qvlconv::qvlconv)
    message(FATAL_ERROR "qvlconv_add_modules: find_package(qvlconv) first")
  endif()
  cmake_path(ABSOLUTE_PATH outdir BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE)

  set(outputs)
  foreach(module IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH module BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
    string(REGEX REPLACE "^.*[/\\\\:]" "" base "${module}")
    string(FIND "${base}" "." dot)
    if(dot EQUAL -1)
      set(stem "${base}")
      string(APPEND module ".mod")
    else()
      # The prefixes are those of qvlconv's own list, which the package
      # configuration holds (QVLCONV_NAME_PREFIXES, upper case).
      set(song "${base}")
      string(SUBSTRING "${base}" 0 ${dot} prefix)
      string(TOUPPER "${prefix}" prefix)
      math(EXPR behind "${dot} + 1")
      string(SUBSTRING "${base}" ${behind} -1 rest)
      string(TOUPPER "${rest}" upper_rest)
      if(prefix IN_LIST QVLCONV_NAME_PREFIXES AND NOT rest STREQUAL ""
         AND NOT rest MATCHES "^[.]" AND NOT upper_rest MATCHES "^(MOD|QVL)$")
        set(song "${rest}")
      endif()
      string(FIND "${song}" "." dot)
      if(dot EQUAL -1)
        set(stem "${song}")
      else()
        string(SUBSTRING "${song}" 0 ${dot} stem)
      endif()
    endif()
    set(output "${outdir}/${stem}.qvl")
    if(output IN_LIST outputs)
      message(FATAL_ERROR
        "qvlconv_add_modules(${target}): two modules would be converted to ${output}")
    endif()
    # qvlconv writes its target into the current directory.
    add_custom_command(OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${outdir}"
      COMMAND "${CMAKE_COMMAND}" -E chdir "${outdir}"
              "$<TARGET_FILE:qvlconv::qvlconv>" "${module}"
      DEPENDS "${module}"
      COMMENT "Converting ${base} to ${stem}.qvl"
      VERBATIM)
    list(APPEND outputs "${output}")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
