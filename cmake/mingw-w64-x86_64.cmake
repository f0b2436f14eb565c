# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads), run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(HN_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${HN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${HN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${HN_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${HN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No MinGW runtime DLLs to ship or to find under Wine; a program on the Qt DLLs shares their
# runtime instead (cmake/windows-deploy.cmake ships it).
option(HN_STATIC_RUNTIME "Link the MinGW runtime into each program" ON)
if(HN_STATIC_RUNTIME)
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
endif()

# Test programs run under Wine in a prefix of their own inside the build folder.
set(HN_WINE "/usr/lib/wine/wine64" CACHE FILEPATH "Wine loader used to run the Windows programs")
set(HN_WINEPREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH "Wine prefix for the Windows programs")
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-run.sh;${HN_WINE};${HN_WINEPREFIX}")

# pkg-config sees Windows libraries only: those of the MinGW root and of CMAKE_PREFIX_PATH (such
# as the libsodium that scripts/windows/mingw-sodium.sh builds), never the host's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${HN_MINGW_TRIPLE}/lib/pkgconfig")
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
