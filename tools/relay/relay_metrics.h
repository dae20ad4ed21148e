#pragma once
// The relay's figures for an operator, written as the Prometheus text format (version 0.0.4) for GET /metrics:
// what is open now (rooms, sites, spectators, connections, whether it drains), what has passed since it
// started (rooms opened, messages and bytes in and out, closes by code and reason) and how long messages
// waited in the relay between its having them and handing them to the socket (a histogram).
// Plain code: the server counts, the tests read the text.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

// Upper bounds of the wait histogram's buckets, in microseconds; the last bucket is everything longer.
constexpr std::array<int64_t, 13> waitBoundsUs = {100,    250,    500,     1'000,   2'500,   5'000,  10'000,
                                                  16'667, 25'000, 50'000, 100'000, 250'000, 1'000'000};

struct RelayCounts {
    uint64_t roomsOpened = 0;
    uint64_t messagesReceived = 0; // whole messages from sites
    uint64_t bytesReceived = 0;    // their bytes, without the WebSocket framing
    uint64_t messagesSent = 0;     // messages written to sites, the relay's own included
    uint64_t bytesSent = 0;
    std::map<std::pair<uint16_t, std::string>, uint64_t> closes; // by code (0: the site's own) and reason
    std::array<uint64_t, waitBoundsUs.size() + 1> waits{};       // per bucket, not yet cumulative
    int64_t waitedUs = 0;                                        // all waits added up
};

// What is open at the moment of asking.
struct RelayGauges {
    size_t rooms = 0;
    size_t sites = 0;
    size_t spectators = 0;
    size_t connections = 0; // sockets open, in a room or not
    bool draining = false;
};

void countWait(RelayCounts& counts, int64_t waitedUs);

std::string formatMetrics(const RelayCounts& counts, const RelayGauges& gauges);
