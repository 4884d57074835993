# Each man page renders without a single warning from groff or man.
#
# cmake -DGROFF=... -DMAN=... -DMAN_DIR=... -P man_pages_test.cmake
file(GLOB pages "${MAN_DIR}/*.[1-9]")
if(NOT pages)
  message(FATAL_ERROR "no man pages in ${MAN_DIR}")
endif()
foreach(page IN LISTS pages)
  execute_process(COMMAND "${GROFF}" -man -ww -z "${page}"
    OUTPUT_VARIABLE groff_out ERROR_VARIABLE groff_out RESULT_VARIABLE groff_status)
  # The page itself goes to standard output; warnings to standard error.
  execute_process(COMMAND "${MAN}" --warnings -l "${page}"
    OUTPUT_QUIET ERROR_VARIABLE man_out RESULT_VARIABLE man_status)
  if(NOT groff_status EQUAL 0 OR NOT man_status EQUAL 0 OR groff_out OR man_out)
    message(SEND_ERROR "${page}:\n${groff_out}${man_out}")
  endif()
endforeach()
