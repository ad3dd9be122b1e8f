# The Windows build (MinGW-w64, i686): one 32-bit program for Windows 2000 to
# 8 with its engine as a DLL, tested under Wine.

# The headers declare nothing that Windows XP lacks, so a later function cannot
# slip in; what a later Windows has (qWAVE, IPv6 text forms) is looked up at
# run time. No UNICODE: every call names its A or W form.
add_compile_definitions(_WIN32_WINNT=0x0501 WINVER=0x0501 WIN32_LEAN_AND_MEAN NOMINMAX)

# Resource scripts: the manifest, the version and the artwork.
enable_language(RC)

# The C++ run time is linked in: the program and the engine import only
# system DLLs and msvcrt.dll.
add_link_options(-static -static-libgcc -static-libstdc++)

# Floating point at double precision, as Windows starts programs (and as
# msvcrt's _fpreset sets it): MinGW's own start-up would leave the x87 unit
# at 64 bits, and a double quotient then rounds twice and can miss the
# nearest double, so that EncodeTime(23, 59, 59, 999) is not 86399999/86400000.
add_link_options(${CMAKE_FIND_ROOT_PATH}/lib/CRT_fp8.o)

# The test programs run under Wine, in the build folder's own prefix and
# session (scripts/wine/session.sh), never with the right to set the clock.
set(CHRONALT_WINE_STATE ${CMAKE_BINARY_DIR}/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine/run.sh ${CHRONALT_WINE_STATE})

# GCC 12 warns wrongly about the standard library's own copies and
# comparisons once they are inlined at -O3 (its bugs 105329 and 105651); the
# Linux build keeps the warnings.
add_compile_options(-Wno-restrict -Wno-stringop-overread)
