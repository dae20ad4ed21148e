#pragma once
// The real bounzer-relay as a child process for the loopback tests: started on 127.0.0.1 with a port the
// kernel picks, read back from its first line, and stopped with SIGTERM. The child gets SIGTERM too if
// the test process dies, so no relay outlives its test.
#include <string>
#include <sys/types.h>
#include <vector>

enum class RelayErrors { Inherit, Capture, Discard }; // where the child's stderr (its room log) goes

struct RelayProcess {
    RelayErrors errorsTo = RelayErrors::Inherit; // chosen before startRelay
    pid_t pid = -1;
    int port = 0;
    int output = -1;         // the child's stdout
    int errors = -1;         // the child's stderr, when captured
    std::string finalOutput; // what it printed after its first line, read once it has ended
    std::string finalErrors; // what it wrote to stderr, when captured, read once it has ended
};

// Starts the relay with extra arguments after --bind 127.0.0.1 --port 0; false (and the child gone) if
// it does not say where it listens within limitMs.
bool startRelay(RelayProcess& relay, const std::vector<std::string>& arguments, int limitMs = 20000);

// SIGTERM, then waits up to limitMs for it to end; its exit status, or -1 if it had to be killed. What it
// printed meanwhile is in finalOutput.
int stopRelay(RelayProcess& relay, int limitMs = 20000);

// Waits up to limitMs for the relay to end by itself (SIGKILL after that); as stopRelay.
int awaitRelayEnd(RelayProcess& relay, int limitMs = 20000);

// Waits up to limitMs for a line of the relay's stderr (captured) holding text; what it read so far goes to
// finalErrors.
bool awaitRelayError(RelayProcess& relay, const std::string& text, int limitMs = 20000);

std::string relayUrl(const RelayProcess& relay, const std::string& path);
