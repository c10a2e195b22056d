# Cross-building for 64-bit Windows with Debian's mingw-w64 (its POSIX thread model, which
# std::jthread and std::mutex need). The libraries come from scripts/windows-deps, linked to
# build/windows-deps; programs built here run under Wine, which is also how the build runs its own
# generators and how the tests are listed and run.
set(CMAKE_SYSTEM_NAME Windows)
# AMD64 as Windows itself names it: the vendored Argon2 builds its SIMD variants by this name.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

get_filename_component(ZUZU_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(ZUZU_WINDOWS_DEPS "${ZUZU_SOURCE_ROOT}/build/windows-deps")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${ZUZU_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees the cross-built libraries only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${ZUZU_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

set(CMAKE_CROSSCOMPILING_EMULATOR "${ZUZU_SOURCE_ROOT}/scripts/wine-run")
