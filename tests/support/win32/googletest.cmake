# GoogleTest for the Windows test programs, built from Debian's source with
# the MinGW-w64 toolchain, static like everything of the Windows build.
include_directories(BEFORE ${CMAKE_CURRENT_LIST_DIR}/gtest_port)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
