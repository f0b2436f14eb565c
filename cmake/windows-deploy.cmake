# Makes a folder a Windows program runs from on its own (and under Wine): the Qt DLLs, the
# platform and style plugins and the three MinGW runtime DLLs beside the executables.
#   hn_deploy_qt(<target name> <folder>)
function(hn_deploy_qt name folder)
    set(runtime "")
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${dll}
                        OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
            message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${dll} to ship")
        endif()
        list(APPEND runtime "${path}")
    endforeach()
    add_custom_target(${name} ALL
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}/platforms" "${folder}/styles"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${runtime}
                "$<TARGET_FILE:Qt6::Core>" "$<TARGET_FILE:Qt6::Gui>" "$<TARGET_FILE:Qt6::Widgets>"
                "${folder}"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different
                "$<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>"
                "$<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>" "${folder}/platforms"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different
                "$<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>" "${folder}/styles"
        VERBATIM)
endfunction()
