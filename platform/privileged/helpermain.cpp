// chronalt-privileged: the window's privileged helper, started through
// pkexec right after the window opens. It sets the clock, stores the poll
// interval and runs the time-service verbs for the window, over its standard
// input and output, and ends when the window's end closes.

#include "platform/privileged/helpersession.h"

int main() { return chronalt::privileged::serveWindow(chronalt::privileged::installedSetup()); }
