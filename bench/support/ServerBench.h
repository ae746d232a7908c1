#pragma once
// The local server for the benches that measure against it, run as the tests run it.
#include <cstdio>

#include "ServerProcess.h"

namespace benchsupport {

// Starts `server`; when it does not start, says so and answers false.
inline bool startLocalServer(testsupport::ServerProcess& server) {
    if (server.start()) return true;
    std::printf("the local server did not start (build pellion-server first)\n");
    return false;
}

}  // namespace benchsupport
