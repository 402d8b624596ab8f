# Shared part of the mingw-w64 toolchain files; QM_MINGW_ARCH is set by the
# file that includes this one. The posix thread model gives std::thread and
# std::mutex; the libraries the Windows builds link come from .deps/ (built by
# tools/setup.sh) and the mingw-w64 sysroot, never from the host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QM_MINGW_ARCH})

set(QM_MINGW_TRIPLE ${QM_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${QM_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QM_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QM_MINGW_TRIPLE}-windres)

get_filename_component(QM_DEPS_PREFIX "${CMAKE_CURRENT_LIST_DIR}/../.deps/mingw-${QM_MINGW_ARCH}"
                       ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH ${QM_DEPS_PREFIX} /usr/${QM_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static libraries first, so nothing needs a DLL beside the executable.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a .lib)

