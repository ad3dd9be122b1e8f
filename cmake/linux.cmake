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

# chronalt_private_shared_library(<target>): a shared library of the program's
# own folder (the message queue, the clock setter). Whoever links it names it
# by "$ORIGIN/<its file>", which the loader finds beside the program or
# library that needs it, so that these need no run path: the loader would
# look for every system library in a run path's folders first. The name is
# handed to the linker in a file, where no shell or build tool reads the $.
function(chronalt_private_shared_library target)
  set(options ${CMAKE_CURRENT_BINARY_DIR}/${target}.soname)
  file(WRITE ${options} "-soname=$ORIGIN/${CMAKE_SHARED_LIBRARY_PREFIX}${target}${CMAKE_SHARED_LIBRARY_SUFFIX}\n")
  set_target_properties(${target} PROPERTIES NO_SONAME ON)
  target_link_options(${target} PRIVATE "LINKER:@${options}")
  set_property(GLOBAL APPEND PROPERTY chronalt_private_shared_libraries ${target})
endfunction()

# chronalt_private_libraries_beside(<executable>): for one built into a folder
# of its own (a test without the engine beside it), the private shared
# libraries linked into that folder.
function(chronalt_private_libraries_beside executable)
  get_property(libraries GLOBAL PROPERTY chronalt_private_shared_libraries)
  foreach(library IN LISTS libraries)
    add_custom_command(TARGET ${executable} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:${library}>
              $<TARGET_FILE_DIR:${executable}>/$<TARGET_FILE_NAME:${library}>)
  endforeach()
endfunction()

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
