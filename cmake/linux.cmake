# The Linux build: the install layout, run-time search paths, hardening,
# sanitizers and fuzzing.

# The program's own folder: the executable beside its private libraries and
# helpers. Debian's multiarch layout whatever the prefix, so that packages
# built from any configuration are laid out alike.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(CHRONALT_PKGLIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}/chronalt")
else()
  set(CHRONALT_PKGLIBDIR "${CMAKE_INSTALL_LIBDIR}/chronalt")
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# The private libraries are found beside the executable.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_BUILD_RPATH "$ORIGIN")

option(CHRONALT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(CHRONALT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

option(CHRONALT_BUILD_FUZZ "Build the fuzz targets (clang, libFuzzer)" OFF)
if(CHRONALT_BUILD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/hardening.cmake)
