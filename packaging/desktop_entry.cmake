# Writes the menu entry HN_ENTRY_OUT from HN_ENTRY_IN, starting the program at HN_PROGRAM by its
# full path, so that the entry works whether or not the program's folder is on PATH.
set(HN_EXEC "${HN_PROGRAM}")
if(NOT HN_EXEC MATCHES "^[A-Za-z0-9/._+-]+$")
    # A quoted argument, its backslashes doubled again as the entry's string escapes ask.
    string(REPLACE "\\" "\\\\\\\\" HN_EXEC "${HN_EXEC}")
    string(REGEX REPLACE "([\"`$])" "\\\\\\\\\\1" HN_EXEC "${HN_EXEC}")
    string(REPLACE "%" "%%" HN_EXEC "${HN_EXEC}")
    set(HN_EXEC "\"${HN_EXEC}\"")
endif()
configure_file("${HN_ENTRY_IN}" "${HN_ENTRY_OUT}" @ONLY)
