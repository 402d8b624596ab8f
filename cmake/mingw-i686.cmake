# The shipped 32-bit engine. Nothing here runs its programs: there is no
# 32-bit Wine on the build machines.
set(QM_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
