# Install-time step: writes the two files that name where the program lies,
# the launcher and the polkit action, for the prefix of this very
# installation, and installs them. So the package (always under /usr) and
# `cmake --install --prefix DIR` each get their own paths, whatever prefix
# the build was configured with.
#
# The action lets pkexec run the installed helper as root, and the helper
# runs the time-service program beside it: the action goes where polkit
# reads it only when root alone may change those two programs and every
# folder above them. Installed under a prefix another user owns (say
# ~/.local), that user could swap them for programs of their own, so the
# action is left under the prefix, with a warning. A staged install (DESTDIR,
# as the package is built) puts it where polkit will read it once installed.
#
# Set by the install(CODE) before it: CHRONALT_TRUST_CHECK (the program that
# checks paths), CHRONALT_PACKAGING_SOURCE_DIR, CHRONALT_PACKAGING_BINARY_DIR,
# CHRONALT_APP_ID, CHRONALT_BINDIR and CHRONALT_PKGLIBDIR (relative to the
# prefix), CHRONALT_POLKIT_ACTIONS_DIR (absolute: polkit reads one folder
# whatever the prefix), CHRONALT_POLKIT_ACTION, CHRONALT_HELPER and
# CHRONALT_TIME_SERVICE.

set(CHRONALT_FULL_PKGLIBDIR "${CMAKE_INSTALL_PREFIX}/${CHRONALT_PKGLIBDIR}")
set(written "${CHRONALT_PACKAGING_BINARY_DIR}/install-time")
configure_file("${CHRONALT_PACKAGING_SOURCE_DIR}/chronalt.in" "${written}/chronalt" @ONLY)
configure_file("${CHRONALT_PACKAGING_SOURCE_DIR}/chronalt.policy.in"
               "${written}/${CHRONALT_APP_ID}.policy" @ONLY)
file(INSTALL "${written}/chronalt" DESTINATION "${CMAKE_INSTALL_PREFIX}/${CHRONALT_BINDIR}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)
set(actions "${CHRONALT_POLKIT_ACTIONS_DIR}")
if("$ENV{DESTDIR}" STREQUAL "")
  execute_process(
    COMMAND "${CHRONALT_TRUST_CHECK}" "${CHRONALT_FULL_PKGLIBDIR}/${CHRONALT_HELPER}"
            "${CHRONALT_FULL_PKGLIBDIR}/${CHRONALT_TIME_SERVICE}"
    RESULT_VARIABLE trusted OUTPUT_VARIABLE why OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT trusted EQUAL 0)
    set(actions "${CMAKE_INSTALL_PREFIX}/share/polkit-1/actions")
    message(WARNING "The polkit action that lets pkexec run ${CHRONALT_HELPER} as root is not "
                    "installed where polkit reads actions (${CHRONALT_POLKIT_ACTIONS_DIR}): "
                    "${why}. It is left in ${actions}; the program runs without administrator "
                    "rights until the helper is installed where root alone may change it.")
  endif()
endif()
file(INSTALL "${written}/${CHRONALT_APP_ID}.policy" DESTINATION "${actions}")
