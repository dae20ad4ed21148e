// The WebSocket side of the relay: one libwebsockets context, one service thread. Socket callbacks become
// calls into relay_rooms; its deliveries go to per-connection outboxes (or the delay queue first) and are
// written when the socket can take them, its closures become close frames with a code and a reason.
#include "relay_server.h"

#include <libwebsockets.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <sys/random.h>

#include "address_guard.h"
#include "delay_queue.h"
#include "relay_metrics.h"
#include "relay_rooms.h"

namespace {

// A site whose socket takes less than this backlog of messages is not reading: it is closed rather than
// let the relay's memory grow for it (four seconds of a room's traffic at 60 messages a second each).
constexpr size_t maxOutboxMessages = 512;
// A site being closed is closed once its input has been quiet this long, or at the latest after
// closeGraceUs: closing a socket while a site's messages still arrive (a flood) makes the kernel reset the
// connection, and the site would lose the close frame and its reason.
constexpr int64_t closeQuietUs = 100'000;
constexpr int64_t closeGraceUs = 2'000'000;
// Messages written to one socket in one writable call at most, so that one busy site cannot hold up the rest.
constexpr int maxWritesPerCall = 16;
static_assert(maxSendBytes + fromHeaderBytes < 65536, "a frame's length fits the 16-bit form");
// How long shutdown waits for the close frames to leave.
constexpr int64_t shutdownDrainUs = 1'000'000;

struct PendingMessage {
    std::vector<uint8_t> bytes;
    int64_t readyUs = 0; // when the relay had it to send: received, or released by the delay
};

struct Outbox {
    lws* wsi = nullptr;
    std::deque<PendingMessage> pending;
    bool closing = false;
    bool readyToClose = false; // the site's input has gone quiet, or it had its time
    int64_t closeByUs = 0;
    uint16_t closeCode = 0;
    std::string closeReason;
    std::string address; // the client's, once admitted (released when the socket goes)
};

// What lws keeps for each connection (zero-filled memory; plain data only).
struct SessionData {
    ConnectionId id;
};

struct ServerState {
    Relay relay;
    DelayQueue delayed;
    std::unordered_map<ConnectionId, Outbox> outboxes;
    lws_context* context = nullptr;
    lws_sorted_usec_list_t releaseTimer{};
    int64_t timerAtUs = -1;
    RelayActions actions;
    std::vector<Delivery> due;
    std::vector<uint8_t> writeBuffer;
    std::vector<uint64_t> waits; // messages written, by the 0.1 ms they waited in the relay (--stats)
    RelayCounts counts;          // for /metrics
    AddressGuard guard;
    bool behindProxy = false;
    int64_t forgetAddressesAtUs = 0;
};

constexpr int64_t waitBucketUs = 100;
constexpr size_t waitBuckets = 10'000; // up to a second; longer waits land in the last

// An HTTP answer on the relay's port (/healthz, /metrics), written when its socket can take it.
struct HttpAnswer {
    unsigned status = 200;
    const char* type = "text/plain; charset=utf-8";
    std::string body;
};

ServerState* server = nullptr;
std::unordered_map<lws*, HttpAnswer>* httpAnswers = nullptr;
volatile std::sig_atomic_t stopSignals = 0; // SIGTERM or SIGINT: the first drains, the second ends at once

int64_t nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint64_t randomBits()
{
    uint64_t bits = 0;
    size_t got = 0;
    while (got < sizeof bits) {
        ssize_t n = getrandom(reinterpret_cast<char*>(&bits) + got, sizeof bits - got, 0);
        if (n > 0)
            got += static_cast<size_t>(n);
    }
    return bits;
}

void applyActions(int64_t now);

void deliver(Delivery& delivery, int64_t now)
{
    auto found = server->outboxes.find(delivery.to);
    if (found == server->outboxes.end() || found->second.closing)
        return;
    Outbox& outbox = found->second;
    outbox.pending.push_back({std::move(delivery.bytes), now});
    lws_callback_on_writable(outbox.wsi);
    if (outbox.pending.size() > maxOutboxMessages) {
        closeSite(server->relay, delivery.to, CloseBadMessage, "reads too slowly", now, server->actions);
        applyActions(now);
    }
}

void releaseDue(lws_sorted_usec_list_t*);

void scheduleRelease()
{
    int64_t next = nextReleaseUs(server->delayed);
    if (next < 0 || next == server->timerAtUs)
        return;
    server->timerAtUs = next;
    lws_sul_schedule(server->context, 0, &server->releaseTimer, releaseDue, std::max<int64_t>(next - nowUs(), 1));
}

void releaseDue(lws_sorted_usec_list_t*)
{
    server->timerAtUs = -1;
    int64_t now = nowUs();
    server->due.clear();
    takeDueDeliveries(server->delayed, now, server->due);
    for (Delivery& delivery : server->due)
        deliver(delivery, now);
    scheduleRelease();
}

// One line per room opened and ended, for the operator.
void logRooms(const std::vector<RoomRecord>& rooms)
{
    for (const RoomRecord& room : rooms) {
        if (room.opened)
            std::fprintf(stderr, "bounzer-relay: room %s opened\n", room.code.c_str());
        else
            std::fprintf(stderr, "bounzer-relay: room %s closed after %.1f s, %d sites: %s\n", room.code.c_str(),
                         static_cast<double>(room.lastedUs) / 1e6, room.sites, room.reason.c_str());
    }
}

// Carries out what relay_rooms asked for; may be re-entered by deliver, so it works off its own copy.
void applyActions(int64_t now)
{
    RelayActions actions = std::move(server->actions);
    server->actions = {};
    logRooms(actions.rooms);
    for (const RoomRecord& room : actions.rooms)
        server->counts.roomsOpened += room.opened ? 1 : 0;
    bool held = false;
    for (Delivery& delivery : actions.deliveries) {
        if (delivery.releaseUs > now) {
            holdDelivery(server->delayed, std::move(delivery));
            held = true;
        } else {
            deliver(delivery, now);
        }
    }
    for (Closure& closure : actions.closures) {
        auto found = server->outboxes.find(closure.who);
        if (found == server->outboxes.end())
            continue;
        Outbox& outbox = found->second;
        if (outbox.closing)
            continue;
        ++server->counts.closes[{closure.code, closure.reason}];
        outbox.closing = true;
        outbox.closeByUs = now + closeGraceUs;
        outbox.closeCode = closure.code;
        outbox.closeReason = std::move(closure.reason);
        outbox.pending.clear();
        lws_set_timer_usecs(outbox.wsi, closeQuietUs);
    }
    if (held)
        scheduleRelease();
}

std::string requestPath(lws* wsi)
{
    char path[128] = {};
    if (lws_hdr_copy(wsi, path, sizeof path, WSI_TOKEN_GET_URI) < 0)
        return {};
    return path;
}

void closeNow(Outbox& outbox)
{
    outbox.readyToClose = true;
    lws_callback_on_writable(outbox.wsi);
}

// One binary WebSocket frame as a server sends it (final, unmasked) around message, appended to out.
void appendServerFrame(const std::vector<uint8_t>& message, std::vector<uint8_t>& out)
{
    out.push_back(0x82);
    if (message.size() < 126) {
        out.push_back(static_cast<uint8_t>(message.size()));
    } else {
        out.push_back(126);
        out.push_back(static_cast<uint8_t>(message.size() >> 8));
        out.push_back(static_cast<uint8_t>(message.size()));
    }
    out.insert(out.end(), message.begin(), message.end());
}

int writeNext(lws* wsi, Outbox& outbox)
{
    if (outbox.closing) {
        if (!outbox.readyToClose)
            return 0;
        lws_close_reason(wsi, static_cast<lws_close_status>(outbox.closeCode),
                         reinterpret_cast<unsigned char*>(outbox.closeReason.data()), outbox.closeReason.size());
        return -1;
    }
    // Everything waiting for the site leaves in one write, each message its own frame in the buffer: a write
    // a message is what a relay's processor time goes to (the kernel's send). At most maxWritesPerCall
    // messages, so that one busy site cannot hold up the rest.
    std::vector<uint8_t>& buffer = server->writeBuffer;
    buffer.resize(LWS_PRE);
    int64_t now = nowUs();
    int batched = 0;
    for (; batched < maxWritesPerCall && batched < static_cast<int>(outbox.pending.size()); ++batched) {
        const PendingMessage& pending = outbox.pending[static_cast<size_t>(batched)];
        appendServerFrame(pending.bytes, buffer);
        int64_t waitedUs = now - pending.readyUs;
        countWait(server->counts, waitedUs);
        ++server->counts.messagesSent;
        server->counts.bytesSent += pending.bytes.size();
        if (!server->waits.empty()) {
            int64_t waited = waitedUs / waitBucketUs;
            ++server->waits[std::min<size_t>(static_cast<size_t>(std::max<int64_t>(waited, 0)), waitBuckets - 1)];
        }
    }
    size_t size = buffer.size() - LWS_PRE;
    // Raw: the frames are whole; lws keeps what the socket does not take and writes it first.
    if (lws_write(wsi, buffer.data() + LWS_PRE, size, LWS_WRITE_RAW) < static_cast<int>(size))
        return -1;
    ++server->counts.writes;
    outbox.pending.erase(outbox.pending.begin(), outbox.pending.begin() + batched);
    if (!outbox.pending.empty())
        lws_callback_on_writable(wsi);
    return 0;
}

// The client's address: the socket's peer, or behind a balancer the last X-Forwarded-For entry (the one the
// balancer added; those before it are the client's own word). Without the header, the balancer's.
std::string clientAddress(lws* wsi)
{
    char text[256] = {};
    if (server->behindProxy) {
        std::string last;
        for (int fragment = 0;
             lws_hdr_copy_fragment(wsi, text, sizeof text, WSI_TOKEN_X_FORWARDED_FOR, fragment) > 0; ++fragment)
            last = text;
        last = last.substr(last.find_last_of(',') + 1);
        last.erase(0, last.find_first_not_of(" \t"));
        last.erase(last.find_last_not_of(" \t") + 1);
        if (!last.empty())
            return last;
    }
    lws_get_peer_simple(wsi, text, sizeof text);
    return text;
}

// The per-address limits before the rooms decide: a connection over its address's share, or a code named by
// an address that has guessed too many, is refused (a Closure for id); true when the rooms may decide.
bool admit(ConnectionId id, Outbox& outbox, lws* wsi, const std::string& path, int64_t now)
{
    std::string address = clientAddress(wsi);
    if (!admitConnection(server->guard, address, now)) {
        server->actions.closures.push_back({id, CloseAddressFull, "too many connections from your address"});
        return false;
    }
    outbox.address = std::move(address);
    bool byCode = path != "/" && path != "/new";
    if (byCode && !mayTryRoomCode(server->guard, outbox.address, now)) {
        server->actions.closures.push_back(
            {id, CloseTooManyGuesses, "too many wrong room codes: wait a minute"});
        return false;
    }
    return true;
}

int relayCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len)
{
    auto* session = static_cast<SessionData*>(user);
    switch (reason) {
    case LWS_CALLBACK_ESTABLISHED: {
        int64_t now = nowUs();
        session->id = server->relay.nextConnection;
        // The outbox exists before the rooms decide, so that a refusal has a socket to close.
        Outbox& outbox = server->outboxes[session->id];
        outbox.wsi = wsi;
        std::string path = requestPath(wsi);
        ConnectionId id = session->id;
        if (!admit(id, outbox, wsi, path, now)) {
            if (++server->relay.nextConnection == 0)
                server->relay.nextConnection = 1;
        } else {
            id = connectSite(server->relay, path, now, server->actions);
            for (const Closure& closure : server->actions.closures)
                if (closure.who == id && (closure.code == CloseNoSuchRoom || closure.code == CloseBadRoomCode))
                    countWrongCode(server->guard, outbox.address, now);
        }
        if (id != session->id) {
            server->outboxes[id] = std::move(server->outboxes[session->id]);
            server->outboxes.erase(session->id);
            session->id = id;
        }
        applyActions(now);
        return 0;
    }
    case LWS_CALLBACK_RECEIVE: {
        int64_t now = nowUs();
        server->counts.bytesReceived += len;
        server->counts.messagesReceived += lws_is_final_fragment(wsi) ? 1 : 0;
        auto found = server->outboxes.find(session->id);
        if (found != server->outboxes.end() && found->second.closing) {
            if (now < found->second.closeByUs)
                lws_set_timer_usecs(wsi, closeQuietUs);
            else
                closeNow(found->second);
            return 0;
        }
        receiveFragment(server->relay, session->id, static_cast<const uint8_t*>(in), len,
                        lws_is_final_fragment(wsi) != 0, now, server->actions);
        // A message begun now must end within its time, however slowly its bytes come.
        if (unfinishedSinceUs(server->relay, session->id) == now)
            lws_set_timer_usecs(wsi, server->relay.limits.unfinishedUs);
        applyActions(now);
        return 0;
    }
    case LWS_CALLBACK_TIMER: {
        auto found = server->outboxes.find(session->id);
        if (found != server->outboxes.end() && found->second.closing) {
            closeNow(found->second);
            return 0;
        }
        int64_t now = nowUs();
        closeIfUnfinished(server->relay, session->id, now, server->actions);
        if (int64_t since = unfinishedSinceUs(server->relay, session->id); since >= 0)
            lws_set_timer_usecs(wsi, since + server->relay.limits.unfinishedUs - now);
        applyActions(now);
        return 0;
    }
    case LWS_CALLBACK_SERVER_WRITEABLE: {
        auto found = server->outboxes.find(session->id);
        return found == server->outboxes.end() ? -1 : writeNext(wsi, found->second);
    }
    case LWS_CALLBACK_CLOSED: {
        int64_t now = nowUs();
        auto found = server->outboxes.find(session->id);
        if (found != server->outboxes.end() && !found->second.closing)
            ++server->counts.closes[{0, "site left"}];
        if (found != server->outboxes.end() && !found->second.address.empty())
            releaseConnection(server->guard, found->second.address, now);
        server->outboxes.erase(session->id);
        disconnectSite(server->relay, session->id, now, server->actions);
        applyActions(now);
        return 0;
    }
    default:
        return lws_callback_http_dummy(wsi, reason, user, in, len);
    }
}

// /metrics: the relay's figures for Prometheus. /healthz: "ok" while the relay takes new rooms, 503 once it drains, so that a balancer sends new rooms
// elsewhere while the open ones finish here.
HttpAnswer answerFor(const std::string& path)
{
    if (path == "/healthz") {
        if (server->relay.draining)
            return {503, "text/plain; charset=utf-8", "draining\n"};
        return {200, "text/plain; charset=utf-8", "ok\n"};
    }
    if (path == "/metrics") {
        const Relay& relay = server->relay;
        RelayGauges gauges{relay.rooms.size(), relay.connections.size(), 0, server->outboxes.size(),
                           relay.draining};
        return {200, "text/plain; version=0.0.4; charset=utf-8", formatMetrics(server->counts, gauges)};
    }
    return {404, "text/plain; charset=utf-8", "not found\n"};
}

int statusCallback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len)
{
    switch (reason) {
    case LWS_CALLBACK_HTTP: {
        (*httpAnswers)[wsi] = answerFor(requestPath(wsi));
        lws_callback_on_writable(wsi);
        return 0;
    }
    case LWS_CALLBACK_HTTP_WRITEABLE: {
        auto found = httpAnswers->find(wsi);
        if (found == httpAnswers->end())
            return -1;
        const HttpAnswer& answer = found->second;
        std::vector<uint8_t> buffer(LWS_PRE + 512 + answer.body.size());
        uint8_t* start = buffer.data() + LWS_PRE;
        uint8_t* end = buffer.data() + buffer.size();
        uint8_t* at = start;
        if (lws_add_http_common_headers(wsi, answer.status, answer.type, answer.body.size(), &at, end) ||
            lws_finalize_write_http_header(wsi, start, &at, end))
            return -1;
        std::memcpy(at, answer.body.data(), answer.body.size());
        int written = lws_write(wsi, at, answer.body.size(), LWS_WRITE_HTTP_FINAL);
        httpAnswers->erase(found);
        if (written < 0)
            return -1;
        return lws_http_transaction_completed(wsi) ? -1 : 0;
    }
    case LWS_CALLBACK_CLOSED_HTTP:
        httpAnswers->erase(wsi);
        return 0;
    default:
        return lws_callback_http_dummy(wsi, reason, user, in, len);
    }
}

void onStopSignal(int)
{
    if (stopSignals < 2)
        stopSignals = stopSignals + 1;
}

void installStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

// A relay holding thousands of sockets needs more descriptors than a shell's default soft limit.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Wakes the service loop now and then, so that a stop signal is seen even when no socket stirs (one arriving
// just before the loop waits would otherwise wait for the next event), and while shutdown waits for close
// frames to leave.
constexpr int64_t tickUs = 50'000;
lws_sorted_usec_list_t serviceTick{};
void onServiceTick(lws_sorted_usec_list_t* sul)
{
    int64_t now = nowUs();
    if (now >= server->forgetAddressesAtUs) {
        forgetIdleAddresses(server->guard, now);
        server->forgetAddressesAtUs = now + 10'000'000;
    }
    lws_sul_schedule(server->context, 0, sul, onServiceTick, tickUs);
}

// Serves until told to stop: the first signal drains (no new rooms, the open ones go on until the last ends
// or the grace has passed), the second ends at once.
void serveUntilStopped(int graceSeconds)
{
    int64_t drainUntilUs = 0;
    onServiceTick(&serviceTick);
    for (;;) {
        if (stopSignals >= 2)
            return;
        if (stopSignals == 1 && !server->relay.draining) {
            server->relay.draining = true;
            drainUntilUs = nowUs() + int64_t{graceSeconds} * 1'000'000;
            std::fprintf(stderr, "bounzer-relay: draining: no new rooms; %zu open, ending within %d s\n",
                         server->relay.rooms.size(), graceSeconds);
        }
        if (server->relay.draining && (server->relay.rooms.empty() || nowUs() >= drainUntilUs))
            return;
        if (lws_service(server->context, 0) < 0)
            return;
    }
}

// One line: how many messages were written and how long they waited between the relay having them and
// handing them to the socket.
void printWaits(const std::vector<uint64_t>& waits, uint64_t writes)
{
    uint64_t total = 0;
    for (uint64_t count : waits)
        total += count;
    if (total == 0) {
        std::printf("bounzer-relay: no messages written\n");
        return;
    }
    auto percentile = [&](double fraction) {
        uint64_t seen = 0;
        for (size_t i = 0; i < waits.size(); ++i) {
            seen += waits[i];
            if (static_cast<double>(seen) >= fraction * static_cast<double>(total))
                return static_cast<double>((i + 1) * waitBucketUs) / 1000.0;
        }
        return static_cast<double>(waits.size() * waitBucketUs) / 1000.0;
    };
    uint64_t overFrame = 0;
    for (size_t i = 16'700 / waitBucketUs; i < waits.size(); ++i)
        overFrame += waits[i];
    std::printf("bounzer-relay: %llu messages written in %llu writes; waited under %.1f ms (median), %.1f ms (99%%), %.1f ms "
                "(99.9%%), %.1f ms (all); %llu over 16.7 ms\n",
                static_cast<unsigned long long>(total), static_cast<unsigned long long>(writes), percentile(0.5), percentile(0.99), percentile(0.999),
                percentile(1.0), static_cast<unsigned long long>(overFrame));
}

} // namespace

int runRelayServer(const RelayOptions& options)
{
    installStopSignals();
    raiseDescriptorLimit();
    lws_set_log_level(LLL_ERR | LLL_WARN, nullptr);

    ServerState state;
    server = &state;
    state.relay.limits.maxConnections = static_cast<size_t>(options.maxConnections);
    state.relay.limits.delayUs = int64_t{options.delayMs} * 1000;
    state.relay.limits.jitterUs = int64_t{options.jitterMs} * 1000;
    state.relay.random = randomBits;
    state.guard.limits.maxConnections = static_cast<size_t>(options.maxPerAddress);
    state.behindProxy = options.behindProxy;
    state.relay.shard = options.shard;
    if (options.printStats)
        state.waits.assign(waitBuckets, 0);

    std::unordered_map<lws*, HttpAnswer> answers;
    httpAnswers = &answers;
    const lws_protocols protocols[] = {
        {"bounzer-relay", relayCallback, sizeof(SessionData), maxSendBytes, 0, nullptr, 0},
        {"bounzer-status", statusCallback, 0, 0, 0, nullptr, 0},
        {nullptr, nullptr, 0, 0, 0, nullptr, 0},
    };
    // The browser fetches the module with instantiateStreaming, which insists on this type; the page's
    // manifest and icon go by their own types too, whatever the library's table holds.
    lws_protocol_vhost_options svgType{nullptr, nullptr, ".svg", "image/svg+xml"};
    lws_protocol_vhost_options manifestType{&svgType, nullptr, ".webmanifest", "application/manifest+json"};
    lws_protocol_vhost_options wasmType{&manifestType, nullptr, ".wasm", "application/wasm"};
    lws_http_mount mount{};
    mount.mountpoint = "/";
    mount.mountpoint_len = 1;
    mount.origin = options.webDirectory.c_str();
    mount.def = "index.html";
    mount.origin_protocol = LWSMPRO_FILE;
    mount.extra_mimetypes = &wasmType;
    // The relay's own pages come before the files.
    lws_http_mount statusMounts[2]{};
    const char* statusPaths[] = {"/healthz", "/metrics"};
    for (int i = 0; i < 2; ++i) {
        statusMounts[i].mountpoint = statusPaths[i];
        statusMounts[i].mountpoint_len = static_cast<unsigned char>(std::strlen(statusPaths[i]));
        statusMounts[i].origin = "bounzer-status";
        statusMounts[i].origin_protocol = LWSMPRO_CALLBACK;
    }
    statusMounts[0].mount_next = &statusMounts[1];
    statusMounts[1].mount_next = options.webDirectory.empty() ? nullptr : &mount;

    lws_context_creation_info info{};
    info.port = options.port;
    info.iface = options.bindAddress.empty() ? nullptr : options.bindAddress.c_str();
    info.protocols = protocols;
    info.mounts = statusMounts;
    // No security-header preset: its content policy forbids the page's inline script and compiling
    // WebAssembly.
    info.fd_limit_per_thread = static_cast<unsigned int>(options.maxConnections) + 64;
    // Text frames must be UTF-8: lws closes with 1007 otherwise. (A connection that has not finished its opening
    // handshake lws closes by itself within 10 s.)
    info.options |= LWS_SERVER_OPTION_VALIDATE_UTF8;
    state.context = lws_create_context(&info);
    if (!state.context) {
        std::fprintf(stderr, "bounzer-relay: cannot listen on port %d\n", options.port);
        server = nullptr;
        return 1;
    }
    lws_vhost* vhost = lws_get_vhost_by_name(state.context, "default");
    std::printf("bounzer-relay: listening on port %d\n", vhost ? lws_get_vhost_listen_port(vhost) : options.port);
    std::fflush(stdout);

    serveUntilStopped(options.graceSeconds);

    // Every site hears why its connection ends, then the context goes.
    int64_t now = nowUs();
    std::vector<ConnectionId> sites;
    for (auto& [id, connection] : state.relay.connections)
        sites.push_back(id);
    for (ConnectionId id : sites)
        closeSite(state.relay, id, CloseGoingAway, "relay shutting down", now, state.actions);
    for (auto& [id, outbox] : state.outboxes)
        state.actions.closures.push_back({id, CloseGoingAway, "relay shutting down"});
    applyActions(now);
    while (!state.outboxes.empty() && nowUs() - now < shutdownDrainUs && lws_service(state.context, 0) >= 0) {
    }
    lws_context_destroy(state.context);
    server = nullptr;
    httpAnswers = nullptr;
    if (options.printStats)
        printWaits(state.waits, state.counts.writes);
    std::printf("bounzer-relay: stopped\n");
    return 0;
}
