#!/bin/sh
# The browser of the window's tests under Wine (Wine's WineBrowser setting
# names it): records the address it was given, one a line, in the file that
# CHRONALT_BROWSER_RECORD names.
printf '%s\n' "$1" >>"$CHRONALT_BROWSER_RECORD"
