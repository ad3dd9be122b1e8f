# The hardening Debian builds its packages with (dpkg-buildflags with
# hardening=+all): stack protector, fortified C library calls where the
# optimiser can check them, a read-only relocation table bound at start, and
# position-independent executables. Linux builds only.

include(CheckPIESupported)
check_pie_supported(OUTPUT_VARIABLE pie_output LANGUAGES C CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
  message(FATAL_ERROR "The linker cannot make position-independent executables:\n${pie_output}")
endif()

add_compile_options(-fstack-protector-strong)
# Fortification needs the optimiser, and the sanitizers check the same calls
# themselves.
if(NOT CHRONALT_SANITIZE AND NOT CHRONALT_BUILD_FUZZ)
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
