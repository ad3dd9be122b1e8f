# Sourced by the Wine scripts: the environment of the build folder's own Wine
# session, kept in STATE (the folder given as $1): its prefix, 32-bit, quiet,
# without Mono, Gecko or a sound driver, and without Wine's menu builder,
# which would copy a Start-menu entry a test makes into the host's desktop
# menus.
# shellcheck shell=bash
wine_state=$1
export WINEPREFIX=$wine_state/prefix
export WINEARCH=win32
# Quiet, unless a test asks for one of Wine's traces (CHRONALT_WINEDEBUG).
export WINEDEBUG=${CHRONALT_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv,winemenubuilder.exe=d"
