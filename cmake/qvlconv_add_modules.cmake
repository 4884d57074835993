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
#
# A song of two files ("P61.intro" with its samples in "SMP.intro") is
# named by its song file: its sample file beside it, in any letter case,
# as qvlconv finds it, makes the song convert again when it changes, and
# is no module of its own where the song is named too.

# The files in directory, in upper case, as a list of name=NAME pairs
# into the variable out: sample files are found in any letter case.
function(_qvlconv_directory_entries directory out)
  string(MD5 key "${directory}")
  if(NOT DEFINED _qvlconv_entries_${key})
    file(GLOB entries LIST_DIRECTORIES false RELATIVE "${directory}" "${directory}/*")
    set(pairs "")
    foreach(entry IN LISTS entries)
      string(TOUPPER "${entry}" upper)
      list(APPEND pairs "${upper}=${entry}")
    endforeach()
    set(_qvlconv_entries_${key} "${pairs}" PARENT_SCOPE)
    set(${out} "${pairs}" PARENT_SCOPE)
  else()
    set(${out} "${_qvlconv_entries_${key}}" PARENT_SCOPE)
  endif()
endfunction()

# The sample files that stand beside the song module (a full path), as
# qvlconv looks for them (QVLCONV_SAMPLE_FILES: "P61=SMP"), into out.
function(_qvlconv_sample_files module out)
  cmake_path(GET module PARENT_PATH directory)
  cmake_path(GET module FILENAME base)
  string(TOUPPER "${base}" upper)
  string(LENGTH "${base}" length)
  set(names "")
  foreach(pair IN LISTS QVLCONV_SAMPLE_FILES)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 prefix)
    list(GET pair 1 sample_prefix)
    string(LENGTH "${prefix}" prefix_length)
    math(EXPR behind "${prefix_length} + 1")
    math(EXPR front "${length} - ${prefix_length} - 1")
    list(APPEND names "${sample_prefix}.${upper}")
    if(length GREATER behind AND upper MATCHES "^${prefix}[.]")
      string(SUBSTRING "${upper}" ${behind} -1 name)
      list(APPEND names "${sample_prefix}.${name}")
      # The sample file that songs named alike up to their last '-' share.
      string(FIND "${name}" "-" dash REVERSE)
      if(dash GREATER 0)
        string(SUBSTRING "${name}" 0 ${dash} shared)
        list(APPEND names "${sample_prefix}.${shared}.SET")
      endif()
    elseif(front GREATER 0 AND upper MATCHES "[.]${prefix}$")
      string(SUBSTRING "${upper}" 0 ${front} name)
      list(APPEND names "${name}.${sample_prefix}")
    endif()
  endforeach()
  _qvlconv_directory_entries("${directory}" entries)
  set(found "")
  foreach(pair IN LISTS entries)
    string(FIND "${pair}" "=" equals)
    string(SUBSTRING "${pair}" 0 ${equals} entry_upper)
    math(EXPR after "${equals} + 1")
    string(SUBSTRING "${pair}" ${after} -1 entry)
    if(entry_upper IN_LIST names AND NOT entry_upper STREQUAL upper)
      list(APPEND found "${directory}/${entry}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(qvlconv_add_modules target outdir)
  if(ARGC LESS 3)
    message(FATAL_ERROR "qvlconv_add_modules(${target} ${outdir}): no modules named")
  endif()
  if(NOT TARGET qvlconv::qvlconv)
    message(FATAL_ERROR "qvlconv_add_modules: find_package(qvlconv) first")
  endif()
  cmake_path(ABSOLUTE_PATH outdir BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE)

  # Each module's sample files, and the modules that are one of them.
  set(modules "")
  set(sample_files "")
  foreach(module IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH module BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE)
    string(REGEX REPLACE "^.*[/\\\\:]" "" base "${module}")
    if(NOT base MATCHES "[.]")
      string(APPEND module ".mod")
    endif()
    list(APPEND modules "${module}")
    _qvlconv_sample_files("${module}" found)
    list(APPEND sample_files ${found})
  endforeach()

  set(outputs)
  foreach(module IN LISTS modules)
    if(module IN_LIST sample_files)
      continue()  # converted with its song
    endif()
    string(REGEX REPLACE "^.*[/\\\\:]" "" base "${module}")
    # The prefixes are those of qvlconv's own list, which the package
    # configuration holds (QVLCONV_NAME_PREFIXES, upper case).
    set(song "${base}")
    string(FIND "${base}" "." dot)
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
    set(output "${outdir}/${stem}.qvl")
    if(output IN_LIST outputs)
      message(FATAL_ERROR
        "qvlconv_add_modules(${target}): two modules would be converted to ${output}")
    endif()
    _qvlconv_sample_files("${module}" samples)
    # qvlconv writes its target into the current directory.
    add_custom_command(OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${outdir}"
      COMMAND "${CMAKE_COMMAND}" -E chdir "${outdir}"
              "$<TARGET_FILE:qvlconv::qvlconv>" "${module}"
      DEPENDS "${module}" ${samples}
      COMMENT "Converting ${base} to ${stem}.qvl"
      VERBATIM)
    list(APPEND outputs "${output}")
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
