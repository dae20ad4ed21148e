// How many rooms one bounzer-relay carries: rooms of three sites, each site sending a 16-byte message 60
// times a second (a frame's input), all over loopback. For each number of rooms: the messages relayed a
// second, the relay's processor time (it has one thread: 100 % is one core), how long messages waited in
// the relay (between having a message and handing it to the socket, from the relay's --stats), and the
// whole trip from a site's send to another site's receipt (which also counts this program's own delays:
// it runs every site on the other core).
//   bench_relay [ROOMS ...]   default 250 500 1000 1500 2000; BENCH_SECONDS (default 5) each
// A benchmark, not a test: it passes or fails nothing.
#include <libwebsockets.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net/relay_envelope.h"
#include "relay_process.h"

namespace {

constexpr int64_t frameUs = 16'667;
constexpr int maxHandshakes = 64; // connections opening at once

int64_t nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct BenchSite {
    lws* wsi = nullptr;
    int room = 0;
    bool joined = false;
    bool wantsToSend = false;
    int64_t nextSendUs = 0;
};

struct Bench {
    lws_context* context = nullptr;
    int port = 0;
    int rooms = 0;
    std::vector<BenchSite> sites; // room r: sites 3r (host), 3r+1, 3r+2
    std::vector<std::string> codes;
    int opened = 0, joinedCount = 0, handshaking = 0, failures = 0;
    bool sending = false, measuring = false;
    std::vector<int64_t> trips; // microseconds, while measuring
    uint64_t received = 0;
    lws_sorted_usec_list_t tick{};
};

Bench bench;

void openSite(int index)
{
    BenchSite& site = bench.sites[index];
    std::string path = index % 3 == 0 ? "/" : "/" + bench.codes[site.room];
    lws_client_connect_info connect{};
    connect.context = bench.context;
    connect.address = "127.0.0.1";
    connect.port = bench.port;
    connect.path = path.c_str();
    connect.host = "127.0.0.1";
    connect.origin = "127.0.0.1";
    connect.protocol = "bounzer-relay";
    connect.opaque_user_data = reinterpret_cast<void*>(static_cast<intptr_t>(index));
    connect.pwsi = &site.wsi;
    ++bench.handshaking;
    ++bench.opened;
    if (!lws_client_connect_via_info(&connect)) {
        --bench.handshaking;
        ++bench.failures;
    }
}

// Opens hosts first; a room's guests once its host knows the room's code.
void openMore()
{
    for (int index = 0; index < static_cast<int>(bench.sites.size()) && bench.handshaking < maxHandshakes; ++index) {
        BenchSite& site = bench.sites[index];
        if (site.wsi || site.joined)
            continue;
        if (index % 3 != 0 && bench.codes[site.room].empty())
            continue;
        openSite(index);
    }
}

int siteIndex(lws* wsi)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(lws_get_opaque_user_data(wsi)));
}

int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len)
{
    switch (reason) {
    case LWS_CALLBACK_CLIENT_RECEIVE: {
        BenchSite& site = bench.sites[siteIndex(wsi)];
        const auto* bytes = static_cast<const uint8_t*>(in);
        FromMessage from;
        JoinedMessage joined;
        if (decodeFrom(bytes, len, from) && from.payloadSize >= 8) {
            int64_t sent = 0;
            std::memcpy(&sent, from.payload, sizeof sent);
            ++bench.received;
            if (bench.measuring)
                bench.trips.push_back(nowUs() - sent);
        } else if (!site.joined && decodeJoined(bytes, len, joined)) {
            site.joined = true;
            ++bench.joinedCount;
            --bench.handshaking;
            if (siteIndex(wsi) % 3 == 0)
                bench.codes[site.room] = joined.room;
            openMore();
        }
        return 0;
    }
    case LWS_CALLBACK_CLIENT_WRITEABLE: {
        BenchSite& site = bench.sites[siteIndex(wsi)];
        if (!site.wantsToSend)
            return 0;
        site.wantsToSend = false;
        uint8_t message[LWS_PRE + sendHeaderBytes + 16] = {};
        std::vector<uint8_t> envelope;
        uint8_t payload[16] = {};
        int64_t stamp = nowUs();
        std::memcpy(payload, &stamp, sizeof stamp);
        encodeSend(everySite, payload, sizeof payload, envelope);
        std::memcpy(message + LWS_PRE, envelope.data(), envelope.size());
        return lws_write(wsi, message + LWS_PRE, envelope.size(), LWS_WRITE_BINARY) < 0 ? -1 : 0;
    }
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
    case LWS_CALLBACK_CLIENT_CLOSED: {
        BenchSite& site = bench.sites[siteIndex(wsi)];
        if (!site.joined)
            --bench.handshaking;
        ++bench.failures;
        site.wsi = nullptr;
        return 0;
    }
    default:
        return lws_callback_http_dummy(wsi, reason, user, in, len);
    }
}

// Every millisecond: the sites whose frame has come ask to send.
void onTick(lws_sorted_usec_list_t* sul)
{
    if (bench.sending) {
        int64_t now = nowUs();
        for (BenchSite& site : bench.sites) {
            if (!site.wsi || !site.joined || now < site.nextSendUs)
                continue;
            site.nextSendUs += frameUs;
            site.wantsToSend = true;
            lws_callback_on_writable(site.wsi);
        }
    }
    lws_sul_schedule(bench.context, 0, sul, onTick, 1000);
}

const lws_protocols protocols[] = {
    {"bounzer-relay", callback, 0, 2048, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

void serviceUntil(int64_t untilUs)
{
    while (nowUs() < untilUs && lws_service(bench.context, 0) >= 0) {
    }
}

double processorSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::atof(field.c_str());
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double percentileMs(std::vector<int64_t>& values, double fraction)
{
    if (values.empty())
        return 0;
    size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * static_cast<double>(values.size())));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(at), values.end());
    return static_cast<double>(values[at]) / 1000.0;
}

bool runStep(int rooms, int seconds)
{
    RelayProcess relay;
    relay.errorsTo = RelayErrors::Discard; // a line per room would drown the figures
    if (!startRelay(relay, {"--max-connections", std::to_string(3 * rooms + 16), "--stats"})) {
        std::fprintf(stderr, "bench_relay: the relay did not start\n");
        return false;
    }
    bench = Bench{};
    bench.port = relay.port;
    bench.rooms = rooms;
    bench.sites.resize(3 * static_cast<size_t>(rooms));
    bench.codes.resize(static_cast<size_t>(rooms));
    for (size_t i = 0; i < bench.sites.size(); ++i)
        bench.sites[i].room = static_cast<int>(i / 3);

    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = protocols;
    info.fd_limit_per_thread = static_cast<unsigned>(3 * rooms + 64);
    bench.context = lws_create_context(&info);
    onTick(&bench.tick);
    openMore();
    int64_t joinLimit = nowUs() + 120'000'000;
    while (bench.joinedCount < 3 * rooms && bench.failures == 0 && nowUs() < joinLimit)
        if (lws_service(bench.context, 0) < 0)
            break;
    bool allJoined = bench.joinedCount == 3 * rooms;
    if (allJoined) {
        // Sites start at random phases of the frame, as players' machines would.
        int64_t start = nowUs();
        uint64_t seed = 88172645463325252u;
        for (BenchSite& site : bench.sites) {
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            site.nextSendUs = start + static_cast<int64_t>(seed % frameUs);
        }
        bench.sending = true;
        serviceUntil(start + 1'000'000); // settle
        double cpuBefore = processorSeconds(relay.pid);
        uint64_t receivedBefore = bench.received;
        int64_t measureStart = nowUs();
        bench.measuring = true;
        serviceUntil(measureStart + int64_t{seconds} * 1'000'000);
        bench.measuring = false;
        double elapsed = static_cast<double>(nowUs() - measureStart) / 1e6;
        double cpu = (processorSeconds(relay.pid) - cpuBefore) / elapsed * 100;
        double rate = static_cast<double>(bench.received - receivedBefore) / elapsed;
        bench.sending = false;
        std::vector<int64_t>& trips = bench.trips;
        size_t overFrame =
            static_cast<size_t>(std::count_if(trips.begin(), trips.end(), [](int64_t t) { return t > frameUs; }));
        // What a delivered message costs the relay (its receipt shared among the two it makes), and so how
        // many rooms a whole core would carry: a figure that holds even when other programs take the
        // processor and the relay falls behind.
        double costUs = rate > 0 ? cpu / 100 * 1e6 / rate : 0;
        double roomsPerCore = costUs > 0 ? 1e6 / (costUs * 360) : 0;
        std::printf("%6d rooms %6d sites: %8.0f of %6d messages/s delivered, relay %5.1f %% of a core "
                    "(%.2f us a message: %4.0f rooms a core); trip median %.2f ms, 99%% %.2f ms, 99.9%% %.2f ms, "
                    "over a frame %.3f %%\n",
                    rooms, 3 * rooms, rate, 360 * rooms, cpu, costUs, roomsPerCore, percentileMs(trips, 0.5),
                    percentileMs(trips, 0.99), percentileMs(trips, 0.999),
                    trips.empty() ? 0.0 : 100.0 * static_cast<double>(overFrame) / static_cast<double>(trips.size()));
    } else {
        std::printf("%6d rooms: only %d of %d sites joined (%d failures)\n", rooms, bench.joinedCount, 3 * rooms,
                    bench.failures);
    }
    lws_sul_cancel(&bench.tick);
    lws_context_destroy(bench.context);
    stopRelay(relay);
    std::string stats = relay.finalOutput.substr(0, relay.finalOutput.find("\nbounzer-relay: stopped"));
    size_t line = stats.rfind("bounzer-relay: ");
    if (line != std::string::npos)
        std::printf("       %s\n", stats.substr(line).c_str());
    std::fflush(stdout);
    return allJoined;
}

} // namespace

int main(int argc, char** argv)
{
    lws_set_log_level(LLL_ERR, nullptr);
    std::vector<int> steps;
    for (int i = 1; i < argc; ++i)
        steps.push_back(std::atoi(argv[i]));
    if (steps.empty())
        steps = {250, 500, 1000, 1500, 2000};
    int seconds = std::getenv("BENCH_SECONDS") ? std::atoi(std::getenv("BENCH_SECONDS")) : 5;
    std::printf("rooms of 3 sites, each sending 60 messages of 16 bytes a second, for %d s a step\n", seconds);
    for (int rooms : steps)
        runStep(rooms, seconds);
    return 0;
}
