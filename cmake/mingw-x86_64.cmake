# The same code built for 64-bit Windows, so its tests run under Wine.
set(QM_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

# ctest and test discovery run the programs through Wine (tools/wine-run.sh),
# in the prefix that tools/setup.sh prepares, quietly and without the
# Mono/Gecko installers.
get_filename_component(QM_WINEPREFIX "${CMAKE_CURRENT_LIST_DIR}/../.deps/wine" ABSOLUTE)
get_filename_component(QM_WINE_RUN "${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh" ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${QM_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= bash
    ${QM_WINE_RUN})
