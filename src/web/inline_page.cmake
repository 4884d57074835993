# Writes the page as one file, OUT: index.html (PAGE) with its style sheet
# and its scripts from PAGE_DIR written into it, and the module with its
# WebAssembly inside (SINGLE_MODULE) in place of qvlweb.js.
file(READ ${PAGE} page)

file(READ ${PAGE_DIR}/style.css style)
string(REPLACE "<link rel=\"stylesheet\" href=\"style.css\">" "<style>\n${style}</style>"
       page "${page}")

foreach(script qvlweb.js fflate.js qvl.js page.js)
  if(script STREQUAL "qvlweb.js")
    file(READ ${SINGLE_MODULE} code)
  else()
    file(READ ${PAGE_DIR}/${script} code)
  endif()
  # A script written into the page ends at the first "</script".
  string(FIND "${code}" "</script" end)
  if(NOT end EQUAL -1)
    message(FATAL_ERROR "${script} holds \"</script\" and cannot be written into the page")
  endif()
  string(REPLACE "<script src=\"${script}\"></script>" "<script>\n${code}</script>"
         page "${page}")
endforeach()

file(WRITE ${OUT} "${page}")
