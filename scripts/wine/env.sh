# Sourced by the Wine scripts: the environment of the build folder's own Wine
# session, kept in STATE (the folder given as $1): its prefix, 32-bit, quiet,
# without Mono, Gecko or a sound driver.
# shellcheck shell=bash
wine_state=$1
export WINEPREFIX=$wine_state/prefix
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv=d"
