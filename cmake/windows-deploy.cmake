# Makes a folder a Windows program runs from on its own (and under Wine): the Qt DLLs, the
# platform and style plugins and the three MinGW runtime DLLs beside the executables. TESTS adds
# what only the tests need: Qt Test and the offscreen platform.
#   hn_deploy_qt(<target name> <folder> [TESTS])
function(hn_deploy_qt name folder)
    cmake_parse_arguments(PARSE_ARGV 2 arg "TESTS" "" "")
    set(runtime "")
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${dll}
                        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
            message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${dll} to ship")
        endif()
        list(APPEND runtime "${path}")
    endforeach()
    # Only Qt Core's target is seen from every folder; the other DLLs and the plugins lie beside it.
    set(bin "$<TARGET_FILE_DIR:Qt6::Core>")
    set(plugins "${bin}/../plugins")
    set(dlls "${bin}/Qt6Core.dll" "${bin}/Qt6Gui.dll" "${bin}/Qt6Widgets.dll")
    set(platforms "${plugins}/platforms/qwindows.dll")
    if(arg_TESTS)
        list(APPEND dlls "${bin}/Qt6Test.dll")
        list(APPEND platforms "${plugins}/platforms/qoffscreen.dll")
    endif()
    add_custom_target(${name} ALL
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}/platforms" "${folder}/styles"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${runtime} ${dlls} "${folder}"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${platforms} "${folder}/platforms"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different
                "${plugins}/styles/qwindowsvistastyle.dll" "${folder}/styles"
        VERBATIM)
endfunction()
