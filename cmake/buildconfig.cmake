# The build settings the program reads, each a cache variable, written into
# one generated header, "cmake/buildconfig.h", which the sources that read
# them include (link chronalt_buildconfig).

# The public Time Protocol (RFC 868) server that "Sync Now" and a new time
# component ask; the engine and the component both take it from here.
set(CHRONALT_DEFAULT_TIME_SERVER "time.nist.gov" CACHE STRING
    "Host name of the public Time Protocol server used by default")

# The engine's file, and where an installed program finds it when it is not
# beside the executable (on Windows it always is).
if(WIN32)
  set(CHRONALT_ENGINE_FILE "netclockengine.dll")
  set(CHRONALT_ENGINE_INSTALL_DIR "" CACHE PATH "Folder of the installed engine")
else()
  set(CHRONALT_ENGINE_FILE "libnetclockengine.so")
  set(CHRONALT_ENGINE_INSTALL_DIR "${CMAKE_INSTALL_PREFIX}/${CHRONALT_PKGLIBDIR}" CACHE PATH
      "Folder of the installed libnetclockengine.so")
endif()

# The folder the privileged helper and the time-service program are
# installed in: the helper runs the time-service program from there and from
# nowhere else.
set(CHRONALT_HELPER_INSTALL_DIR "${CMAKE_INSTALL_PREFIX}/${CHRONALT_PKGLIBDIR}" CACHE PATH
    "Folder of the installed chronalt-privileged and chronalt-timesvc")

# The program that starts the privileged helper as root (a fixed path, never
# looked up on PATH).
set(CHRONALT_PKEXEC "/usr/bin/pkexec" CACHE FILEPATH "The pkexec that starts the privileged helper")

# The maker's pages the window links to.
set(CHRONALT_HOME_URL "https://time.is/" CACHE STRING "Home page opened by the About page")
set(CHRONALT_HOME_NAME "time.is" CACHE STRING "Name shown for the home page")
set(CHRONALT_STATE_TIME_URL "https://time.is/Honolulu" CACHE STRING
    "Page with the current time in one US state")
if(WIN32)
  set(CHRONALT_TROUBLESHOOTING_URL
      "https://learn.microsoft.com/windows-server/networking/windows-time-service/windows-time-service-tools-and-settings"
      CACHE STRING "Troubleshooting page for the time service (the Windows Time service)")
else()
  set(CHRONALT_TROUBLESHOOTING_URL "https://wiki.archlinux.org/title/Systemd-timesyncd" CACHE STRING
      "Troubleshooting page for the time service (systemd-timesyncd)")
  set(CHRONALT_CHRONY_TROUBLESHOOTING_URL "https://wiki.archlinux.org/title/Chrony" CACHE STRING
      "Troubleshooting page for the time service when it is chrony")
endif()

# 00:00:00 UTC of the day this program is built (SOURCE_DATE_EPOCH's day when
# it is set, so builds stay reproducible), in seconds since 1970: no real time
# server answers with an earlier time.
string(TIMESTAMP build_now "%s" UTC)
math(EXPR CHRONALT_BUILD_EPOCH "${build_now} / 86400 * 86400")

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
