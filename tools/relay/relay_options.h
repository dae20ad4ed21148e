#pragma once
// bounzer-relay's command line, read without side effects so that tests can state it as a table.
#include <string>
#include <vector>

struct RelayOptions {
    int port = 8080;
    std::string bindAddress;  // empty: every interface
    std::string webDirectory; // empty: no pages, only rooms
    int delayMs = 0;
    int jitterMs = 0;
    int maxConnections = 4096;
    char shard = 0; // --shard: the letter every room code of this relay begins with, 0 for none
    bool printStats = false; // how long messages waited in the relay, printed on the way out
    bool showVersion = false;
    bool showHelp = false;

    // Running for operators: how a relay stops, and what it allows one address.
    int graceSeconds = 300; // after SIGTERM, the longest the open rooms may go on
    int maxPerAddress = 32; // connections from one client address at once
    bool behindProxy = false; // the client's address is the last of X-Forwarded-For, not the socket's peer
};

// Fills options from argv-style arguments (without the program name); false with a one-line error.
bool parseRelayOptions(const std::vector<std::string>& arguments, RelayOptions& options, std::string& error);

const char* relayUsage();
