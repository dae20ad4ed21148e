// bounzer-relay: the room relay for play across machines (see relay_options.cpp for the command line).
#include <cstdio>

#include "bounzer_version.h"
#include "net/relay_envelope.h"
#include "relay_options.h"
#include "relay_server.h"

int main(int argc, char** argv)
{
    RelayOptions options;
    std::string error;
    if (!parseRelayOptions({argv + 1, argv + argc}, options, error)) {
        std::fprintf(stderr, "bounzer-relay: %s\n", error.c_str());
        return 2;
    }
    if (options.showHelp) {
        std::fputs(relayUsage(), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("bounzer-relay " BOUNZER_VERSION " (relay protocol %d)\n", relayProtocolVersion);
        return 0;
    }
    return runRelayServer(options);
}
