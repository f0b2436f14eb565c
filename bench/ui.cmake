# Window benchmarks (bench/ui_bench.cpp): startup to the first painted password window, the main
# window's rebuild at 1,000 / 10,000 / 100,000 folders, and memory through the password step with
# 100,000 folders, each beside its floor. Run: scripts/bench.sh ui.
add_executable(hn_ui_probe ui_probe.cpp)
target_link_libraries(hn_ui_probe PRIVATE hn_ui)

add_executable(hn_ui_bench ui_bench.cpp)
target_link_libraries(hn_ui_bench PRIVATE hn_ui benchmark::benchmark)
target_compile_definitions(hn_ui_bench PRIVATE HN_UI_PROBE_PATH="$<TARGET_FILE:hn_ui_probe>")
add_dependencies(hn_ui_bench hn_ui_probe)

# Times the real program from outside under an X server (scripts/bench.sh runs it under Xvfb).
find_package(X11)
if(X11_FOUND AND X11_Xdamage_FOUND AND X11_XTest_FOUND)
    add_executable(hn_first_paint first_paint.cpp)
    target_link_libraries(hn_first_paint PRIVATE hn_compile X11::X11 X11::Xdamage X11::Xtst)
endif()
