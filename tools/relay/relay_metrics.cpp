/*
 * Builds the text for /metrics by appending families, each a HELP and TYPE header followed by its
 * sample lines; single writes a family with one sample. countWait files each wait into the first
 * bucket whose bound is at or above it, and formatMetrics turns those per-bucket counts into the
 * cumulative buckets of the histogram, the last labelled +Inf, followed by its sum and count.
 */
#include "relay_metrics.h"

#include <algorithm>
#include <cstdio>

namespace {

// A label's value with the format's three escapes.
std::string escaped(const std::string& text)
{
    // Only backslash, double quote and newline are rewritten; every other character is copied as
    // it is.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

void family(std::string& out, const char* name, const char* type, const char* help)
{
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

void sample(std::string& out, const std::string& name, uint64_t value)
{
    out += name;
    out += ' ';
    out += std::to_string(value);
    out += '\n';
}

void single(std::string& out, const char* name, const char* type, const char* help, uint64_t value)
{
    family(out, name, type, help);
    sample(out, name, value);
}

std::string seconds(int64_t us)
{
    char text[32];
    // Six decimals keep microseconds exact: 16667 us is written as 0.016667.
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(us) / 1e6);
    return text;
}

} // namespace

void countWait(RelayCounts& counts, int64_t waitedUs)
{
    // A negative wait, such as one from a stepped clock, is counted as zero.
    waitedUs = std::max<int64_t>(waitedUs, 0);
    // lower_bound finds the first bound not below the wait, so a wait equal to a bound falls in
    // that bucket: 300 us goes to index 2 (bound 500), and anything over 1,000,000 us goes to
    // index 13, the extra bucket beyond waitBoundsUs.
    size_t bucket = static_cast<size_t>(
        std::lower_bound(waitBoundsUs.begin(), waitBoundsUs.end(), waitedUs) - waitBoundsUs.begin());
    ++counts.waits[bucket];
    counts.waitedUs += waitedUs;
}

std::string formatMetrics(const RelayCounts& counts, const RelayGauges& gauges)
{
    std::string out;
    single(out, "bounzer_relay_rooms", "gauge", "Rooms open.", gauges.rooms);
    single(out, "bounzer_relay_sites", "gauge", "Sites in rooms.", gauges.sites);
    single(out, "bounzer_relay_spectators", "gauge", "Spectators in rooms.", gauges.spectators);
    single(out, "bounzer_relay_connections", "gauge", "WebSocket connections open, in a room or not.",
           gauges.connections);
    single(out, "bounzer_relay_draining", "gauge", "1 while the relay takes no new room before it stops.",
           gauges.draining ? 1 : 0);
    single(out, "bounzer_relay_rooms_opened_total", "counter", "Rooms opened.", counts.roomsOpened);
    single(out, "bounzer_relay_messages_received_total", "counter", "Whole messages received from sites.",
           counts.messagesReceived);
    single(out, "bounzer_relay_received_bytes_total", "counter", "Bytes of the messages received from sites.",
           counts.bytesReceived);
    single(out, "bounzer_relay_messages_sent_total", "counter", "Messages written to sites.", counts.messagesSent);
    single(out, "bounzer_relay_sent_bytes_total", "counter", "Bytes of the messages written to sites.",
           counts.bytesSent);

    family(out, "bounzer_relay_closes_total", "counter",
           "Connections ended, by the close code the relay sent (0: the site closed) and its reason.");
    // The map is ordered by code and then by reason, so the close lines come out in the same order
    // each time.
    for (const auto& [key, count] : counts.closes)
        sample(out,
               "bounzer_relay_closes_total{code=\"" + std::to_string(key.first) + "\",reason=\"" +
                   escaped(key.second) + "\"}",
               count);

    family(out, "bounzer_relay_message_wait_seconds", "histogram",
           "How long a message waited in the relay between its having it and handing it to the socket.");
    // below is the running total, so each bucket counts every wait up to its bound; after the last
    // bucket it equals the number of waits, reused as the count.
    uint64_t below = 0;
    for (size_t i = 0; i < counts.waits.size(); ++i) {
        below += counts.waits[i];
        std::string bound = i < waitBoundsUs.size() ? seconds(waitBoundsUs[i]) : "+Inf";
        sample(out, "bounzer_relay_message_wait_seconds_bucket{le=\"" + bound + "\"}", below);
    }
    // The sum is written as seconds with decimals, which sample cannot do since it takes whole
    // numbers.
    out += "bounzer_relay_message_wait_seconds_sum " + seconds(counts.waitedUs) + "\n";
    sample(out, "bounzer_relay_message_wait_seconds_count", below);
    return out;
}
