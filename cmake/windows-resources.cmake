# Gives a Windows executable its manifest, icon and version details, compiled by windres from
# packaging/windows/hidenooks.rc.in. The icon is drawn from the same SVG as everywhere else.
#   hn_windows_resources(<target> <svg>)
function(hn_windows_resources target svg)
    find_program(HN_RSVG_CONVERT rsvg-convert REQUIRED)
    find_program(HN_ICOTOOL icotool REQUIRED)
    set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources")
    set(source "${PROJECT_SOURCE_DIR}/packaging/windows")

    # 16, 32 and 48 px as bitmaps for every Windows version; 256 px as PNG, as Explorer takes it.
    set(pngs "")
    foreach(size 16 32 48 256)
        set(png "${dir}/icon-${size}.png")
        add_custom_command(OUTPUT "${png}"
            COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
            COMMAND "${HN_RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${svg}"
            DEPENDS "${svg}" VERBATIM)
        list(APPEND pngs "${png}")
    endforeach()
    set(icon "${dir}/${target}.ico")
    list(POP_BACK pngs large)
    add_custom_command(OUTPUT "${icon}"
        COMMAND "${HN_ICOTOOL}" -c -o "${icon}" ${pngs} -r "${large}"
        DEPENDS ${pngs} "${large}" VERBATIM)

    # Windows wants four numbers in a version; the project gives three.
    foreach(part MAJOR MINOR PATCH)
        set(${part} "${PROJECT_VERSION_${part}}")
        if(${part} STREQUAL "")
            set(${part} 0)
        endif()
    endforeach()
    set(HN_VERSION4 "${MAJOR}.${MINOR}.${PATCH}.0")
    set(HN_VERSION_COMMAS "${MAJOR},${MINOR},${PATCH},0")
    set(HN_MANIFEST "${dir}/${target}.manifest")
    set(HN_ICON "${icon}")
    configure_file("${source}/hidenooks.manifest.in" "${HN_MANIFEST}" @ONLY)
    configure_file("${source}/hidenooks.rc.in" "${dir}/${target}.rc" @ONLY)

    set(object "${dir}/${target}.res.o")
    add_custom_command(OUTPUT "${object}"
        COMMAND "${CMAKE_RC_COMPILER}" -O coff -i "${dir}/${target}.rc" -o "${object}"
        DEPENDS "${dir}/${target}.rc" "${HN_MANIFEST}" "${icon}" VERBATIM)
    target_sources(${target} PRIVATE "${object}")
endfunction()
