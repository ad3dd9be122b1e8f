# Install-time step: writes the two files that name where the program lies,
# the launcher and the polkit action, for the prefix of this very
# installation, and installs them. So the package (always under /usr) and
# `cmake --install --prefix DIR` each get their own paths, whatever prefix
# the build was configured with.
#
# Set by the install(CODE) before it: CHRONALT_PACKAGING_SOURCE_DIR,
# CHRONALT_PACKAGING_BINARY_DIR, CHRONALT_APP_ID, CHRONALT_BINDIR and
# CHRONALT_PKGLIBDIR (relative to the prefix), CHRONALT_POLKIT_ACTIONS_DIR
# (absolute: polkit reads one folder whatever the prefix),
# CHRONALT_POLKIT_ACTION and CHRONALT_HELPER.

set(CHRONALT_FULL_PKGLIBDIR "${CMAKE_INSTALL_PREFIX}/${CHRONALT_PKGLIBDIR}")
set(written "${CHRONALT_PACKAGING_BINARY_DIR}/install-time")
configure_file("${CHRONALT_PACKAGING_SOURCE_DIR}/chronalt.in" "${written}/chronalt" @ONLY)
configure_file("${CHRONALT_PACKAGING_SOURCE_DIR}/chronalt.policy.in"
               "${written}/${CHRONALT_APP_ID}.policy" @ONLY)
file(INSTALL "${written}/chronalt" DESTINATION "${CMAKE_INSTALL_PREFIX}/${CHRONALT_BINDIR}"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)
file(INSTALL "${written}/${CHRONALT_APP_ID}.policy" DESTINATION "${CHRONALT_POLKIT_ACTIONS_DIR}")
