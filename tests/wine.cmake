# Cross checks between the Linux back end and the Windows one running under Wine.
# wine_probe drives the core from the command line; it is built for both platforms.
add_executable(wine_probe wine_probe.cpp)
target_link_libraries(wine_probe PRIVATE hn_core)

target_sources(hn_test_support PRIVATE platform_expect_${HN_PLATFORM}.cpp)
