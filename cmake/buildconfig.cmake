# The build settings the program reads, each a cache variable, written into
# one generated header, "cmake/buildconfig.h", which the sources that read
# them include (link chronalt_buildconfig).

# The public Time Protocol (RFC 868) server that "Sync Now" and a new time
# component ask; the engine and the component both take it from here.
set(CHRONALT_DEFAULT_TIME_SERVER "time.nist.gov" CACHE STRING
    "Host name of the public Time Protocol server used by default")

# Where an installed program finds the engine when it is not beside the executable.
set(CHRONALT_ENGINE_INSTALL_DIR "${CMAKE_INSTALL_PREFIX}/${CHRONALT_PKGLIBDIR}" CACHE PATH
    "Folder of the installed libnetclockengine.so")

# The maker's pages the window links to.
set(CHRONALT_HOME_URL "https://time.is/" CACHE STRING "Home page opened by the About page")
set(CHRONALT_HOME_NAME "time.is" CACHE STRING "Name shown for the home page")
set(CHRONALT_STATE_TIME_URL "https://time.is/Honolulu" CACHE STRING
    "Page with the current time in one US state")
set(CHRONALT_TROUBLESHOOTING_URL "https://wiki.archlinux.org/title/Systemd-timesyncd" CACHE STRING
    "Troubleshooting page for the time service (systemd-timesyncd)")
set(CHRONALT_CHRONY_TROUBLESHOOTING_URL "https://wiki.archlinux.org/title/Chrony" CACHE STRING
    "Troubleshooting page for the time service when it is chrony")

# The toolkit below the forms layer: a folder of platform/forms.
if(WIN32)
  set(chronalt_default_toolkit win32)
else()
  set(chronalt_default_toolkit qt)
endif()
set(CHRONALT_FORMS_TOOLKIT ${chronalt_default_toolkit} CACHE STRING
    "Toolkit below the forms layer (qt: Qt 6 Widgets; win32: the Win32 common controls)")
set_property(CACHE CHRONALT_FORMS_TOOLKIT PROPERTY STRINGS qt win32)

# Outside the trees of header links, which every configure makes afresh: the
# header is rewritten only when a setting changes, and only then are its
# includers built again.
configure_file(${CMAKE_CURRENT_LIST_DIR}/buildconfig.h.in
               ${CMAKE_BINARY_DIR}/config/cmake/buildconfig.h @ONLY)
add_library(chronalt_buildconfig INTERFACE)
target_include_directories(chronalt_buildconfig INTERFACE ${CMAKE_BINARY_DIR}/config)
