#pragma once
// Runs bounzer-relay until SIGINT or SIGTERM: listens, prints "bounzer-relay: listening on port N" once
// it does, serves rooms (and the pages of options.webDirectory), and closes every site with code 1001 on
// the way out. Returns the process's exit status.
#include "relay_options.h"

int runRelayServer(const RelayOptions& options);
