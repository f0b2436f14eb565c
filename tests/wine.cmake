# Tests of the Windows back end, and cross checks between it (under Wine) and the Linux one.

# What a test may expect where the back ends knowingly differ.
target_sources(hn_test_support PRIVATE platform_expect_${HN_PLATFORM}.cpp)

# wine_probe drives the core from the command line; it is built for both platforms.
add_executable(wine_probe wine_probe.cpp)
target_link_libraries(wine_probe PRIVATE hn_core)

if(WIN32)
    foreach(name shell_win32_test platform_files_win32_test recent_places_win32_test
            attributes_win32_test walk_paths_win32_test)
        add_executable(${name} ${name}.cpp)
        target_link_libraries(${name} PRIVATE hn_test_support GTest::gtest_main)
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
    endforeach()
    # The shell's calls belong to the program, but need no window to be tested.
    target_sources(shell_win32_test PRIVATE ${PROJECT_SOURCE_DIR}/ui/shell32_win32.cpp)
    target_link_libraries(shell_win32_test PRIVATE shell32 ole32)
    if(HN_WITH_PASSWORD)
        # The user's list and password, and what older versions left elsewhere.
        add_executable(stored_places_win32_test stored_places_win32_test.cpp)
        target_link_libraries(stored_places_win32_test PRIVATE hn_test_support GTest::gtest_main)
        gtest_discover_tests(stored_places_win32_test DISCOVERY_MODE PRE_TEST
                             DISCOVERY_TIMEOUT 60 PROPERTIES RESOURCE_LOCK hn_registry)
    endif()
else()
    set(HN_WINDOWS_BUILD_DIR "${PROJECT_SOURCE_DIR}/build-win" CACHE PATH
        "Build folder of the Windows cross build whose probe the cross checks run under Wine (empty: none)")
endif()
if(NOT WIN32 AND HN_WINDOWS_BUILD_DIR)
    add_executable(wine_crosscheck_test wine_crosscheck_test.cpp)
    target_link_libraries(wine_crosscheck_test PRIVATE hn_test_support GTest::gtest_main)
    target_compile_definitions(wine_crosscheck_test PRIVATE
        HN_WINDOWS_BUILD_DIR="${HN_WINDOWS_BUILD_DIR}"
        HN_WINE_RUN="${PROJECT_SOURCE_DIR}/scripts/windows/wine-run.sh")
    gtest_discover_tests(wine_crosscheck_test DISCOVERY_MODE PRE_TEST)
endif()

# The password fold is tested on both platforms; where the password store is not built (the
# Windows core here has no libsodium), the fold's own source is compiled into the test.
add_executable(wine_casefold_test wine_casefold_test.cpp)
target_link_libraries(wine_casefold_test PRIVATE hn_test_support GTest::gtest_main)
if(NOT HN_WITH_PASSWORD)
    target_sources(wine_casefold_test PRIVATE
        ${PROJECT_SOURCE_DIR}/settings/casefold_${HN_PLATFORM}.cpp)
endif()
gtest_discover_tests(wine_casefold_test DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
