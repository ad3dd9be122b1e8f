#pragma once
// A test's hold on the moment between a socket's creation (and bind) and its
// connection: an executable that links this exports its own connect(), which
// every module of the process calls, the engine loaded by name included.

#include <functional>

namespace chronalt::test {

// Runs `hook` with the socket once, in the next connect() of the process,
// before the connection is made.
void beforeNextConnect(std::function<void(int socket)> hook);

}  // namespace chronalt::test
