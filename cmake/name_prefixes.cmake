# The prefixes with which Amiga collections name a module ("mod.sad-song",
# "P61.intro"), for the naming rule (src/commands/output_name.cc) and the
# CMake package: those of the formats that are no module packer's layout,
# in src/commands/name_prefixes.inc, and those of each layout, which its
# row in src/packers/ gives on a line of its own, with the prefix of its
# sample file where its songs may keep one:
#     .prefixes = {"P61", "P61A"},
#     .sample_prefix = "SMP",
# Writes the layouts' list, as the naming rule includes it, to
# generated/commands/layout_prefixes.inc in the build tree, and sets
# qvl_name_prefixes to the whole list and qvl_sample_files to the pairs
# of a song's prefix and its sample file's ("P61=SMP"). Reads
# qvl_layout_sources.
set(qvl_layout_prefixes "")
set(qvl_sample_files "")
foreach(source IN LISTS qvl_layout_sources)
  file(STRINGS ${source} rows REGEX "^ *\\.(sample_)?prefix(es)? = .*,$")
  set(row_prefixes "")
  foreach(row IN LISTS rows)
    string(REGEX MATCHALL "\"[A-Z0-9]+\"" quoted "${row}")
    list(TRANSFORM quoted REPLACE "\"" "")
    list(APPEND qvl_layout_prefixes ${quoted})
    if(row MATCHES "^ *\\.prefixes")
      set(row_prefixes ${quoted})
    else()
      foreach(prefix IN LISTS row_prefixes)
        list(APPEND qvl_sample_files "${prefix}=${quoted}")
      endforeach()
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES qvl_layout_prefixes)
# A row's prefixes changed: configure again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${qvl_layout_sources}
  ${PROJECT_SOURCE_DIR}/src/commands/name_prefixes.inc)
list(TRANSFORM qvl_layout_prefixes PREPEND "\"" OUTPUT_VARIABLE qvl_prefix_lines)
list(TRANSFORM qvl_prefix_lines APPEND "\"")
list(JOIN qvl_prefix_lines ",\n" qvl_prefix_lines)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/commands/layout_prefixes.inc
  CONTENT "// Written by cmake/name_prefixes.cmake from the rows of src/packers/.\n${qvl_prefix_lines},\n"
  @ONLY)

file(STRINGS ${PROJECT_SOURCE_DIR}/src/commands/name_prefixes.inc qvl_name_prefixes
  REGEX "^\"[A-Z0-9]+\",")
list(TRANSFORM qvl_name_prefixes REPLACE "^\"([A-Z0-9]+)\",.*$" "\\1")
list(APPEND qvl_name_prefixes ${qvl_layout_prefixes})
