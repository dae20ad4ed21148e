// The real bounzer-relay on 127.0.0.1 and a port picked at run time, spoken to through the relay client.
// Every wait is for a condition, up to a generous limit; the relay is stopped at the end of each test.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "net/relay_client.h"
#include "net/room_code.h"
#include "relay_process.h"

namespace {

// "/" and the code; built by appending, which GCC 12 does not mistake for an overlapping copy.
std::string roomPath(const std::string& code)
{
    std::string path = "/";
    path += code;
    return path;
}

constexpr int limitMs = 20000;

// One site: its connection and everything it has heard so far.
struct Site {
    // Opened when the Site is built and closed when it is destroyed. A test that must drop a site
    // early resets its unique_ptr, or closes the connection itself and sets this to nullptr.
    RelayConnection* connection = nullptr;
    // Every event that pollRelay reported, in arrival order. Nothing is ever removed, so first()
    // always finds the earliest event of a kind.
    std::vector<RelayEvent> heard;

    explicit Site(const std::string& url) : connection(openRelayConnection(url)) {}
    ~Site() { closeRelay(connection); }

    // Services the connection until done() holds or the limit passes; returns done().
    template <typename Done>
    bool awaitUntil(Done done)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        // The loop ends on done(), on the deadline, or as soon as the connection is no longer
        // open. In that last case the call returns early, without waiting out the limit.
        while (!done() && std::chrono::steady_clock::now() < deadline && relayConnectionOpen(connection))
            pollRelay(connection, 50, [this](const RelayEvent& event) { heard.push_back(event); });
        // done() is asked once more after the loop. A condition met by the last poll therefore
        // still counts.
        return done();
    }

    // The pointer points into heard, so it is only good until the next poll appends to the vector.
    const RelayEvent* first(RelayEventKind kind) const
    {
        for (const RelayEvent& event : heard)
            if (event.kind == kind)
                return &event;
        return nullptr;
    }

    bool awaitKind(RelayEventKind kind)
    {
        return awaitUntil([&] { return first(kind) != nullptr; });
    }

    // Payloads come back in the order the relay delivered them, which is what the order checks
    // compare against.
    std::vector<std::vector<uint8_t>> payloadsFrom(uint16_t sender) const
    {
        std::vector<std::vector<uint8_t>> payloads;
        for (const RelayEvent& event : heard)
            if (event.kind == RelayFrom && event.site == sender)
                payloads.push_back(event.payload);
        return payloads;
    }

    JoinedMessage joined()
    {
        // A missing Joined event is a non-fatal failure. An empty JoinedMessage is returned so the
        // test can go on.
        EXPECT_TRUE(awaitKind(RelayJoined));
        const RelayEvent* event = first(RelayJoined);
        return event ? event->joined : JoinedMessage{};
    }

    std::string closeReason() const
    {
        const RelayEvent* event = first(RelayClosed);
        // The placeholder text shows up in the failure message when a reason is checked on a
        // connection that never closed.
        return event ? event->closeReason : "(not closed)";
    }

    // The close code the relay gave, once the connection is over.
    uint16_t awaitCloseCode()
    {
        EXPECT_TRUE(awaitKind(RelayClosed));
        const RelayEvent* event = first(RelayClosed);
        // 0 stands for "no Closed event within the limit"; the expectation above has already
        // failed in that case.
        return event ? event->closeCode : 0;
    }
};

// Each test gets its own relay. start launches it, and TearDown stops it only if it is still
// running. Tests that waited for the relay to end themselves leave pid at -1, because
// awaitRelayEnd resets it.
struct RelayFixture : testing::Test {
    RelayProcess relay;

    void start(const std::vector<std::string>& arguments = {})
    {
        // A failed start records a fatal failure and returns from start; no listening port is
        // known in that case.
        ASSERT_TRUE(startRelay(relay, arguments, limitMs)) << "the relay did not say where it listens";
    }
    void TearDown() override
    {
        if (relay.pid > 0) {
            EXPECT_EQ(stopRelay(relay, limitMs), 0) << "the relay did not end cleanly on SIGTERM";
        }
    }
    // Sites reach the relay by this WebSocket URL on the port the relay reported.
    std::string url(const std::string& path) const { return relayUrl(relay, path); }
};

std::vector<uint8_t> numbered(int site, int n)
{
    // Three bytes: the site id, then n's low byte, then its high byte. For example, site 2 with n
    // = 300 (0x12C) gives {2, 44, 1}, so counts up to 65535 stay distinct.
    return {static_cast<uint8_t>(site), static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
}

// Both sites send count numbered payloads; each must hear all of the other's, in order.
void exchangeInOrder(Site& a, uint16_t aId, Site& b, uint16_t bId, int count)
{
    // All sends are queued before either connection is serviced.
    for (int n = 0; n < count; ++n) {
        auto pa = numbered(aId, n), pb = numbered(bId, n);
        ASSERT_TRUE(sendToRoom(a.connection, pa.data(), pa.size()));
        ASSERT_TRUE(sendToRoom(b.connection, pb.data(), pb.size()));
    }
    // Waiting stops once each side has at least count payloads. Any extra or reordered payload
    // then fails the exact comparison below.
    auto all = [&](Site& site, uint16_t sender) { return site.payloadsFrom(sender).size() >= size_t(count); };
    // Each site must be serviced for the other to hear it, so they take turns.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // Unlike awaitUntil, this loop does not stop when a connection closes. A closed site just runs
    // the loop to the deadline.
    while (!(all(a, bId) && all(b, aId)) && std::chrono::steady_clock::now() < deadline) {
        pollRelay(a.connection, 5, [&](const RelayEvent& e) { a.heard.push_back(e); });
        pollRelay(b.connection, 5, [&](const RelayEvent& e) { b.heard.push_back(e); });
    }
    std::vector<std::vector<uint8_t>> expectA, expectB;
    for (int n = 0; n < count; ++n) {
        expectA.push_back(numbered(bId, n));
        expectB.push_back(numbered(aId, n));
    }
    // Whole-vector equality checks order, duplicates and missing payloads at once.
    EXPECT_EQ(a.payloadsFrom(bId), expectA);
    EXPECT_EQ(b.payloadsFrom(aId), expectB);
}

// A bare HTTP GET over loopback; the whole answer, headers and body.
std::string httpGet(int port, const std::string& path)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{limitMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string answer;
    // If the connection is refused, the answer is empty, and httpStatus turns that into 0.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // "Connection: close" makes the server end the stream after its answer, so the read loop
        // below stops at end of file.
        std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (write(fd, request.data(), request.size()) == ssize_t(request.size())) {
            char buffer[4096];
            ssize_t got;
            // Reading ends at end of file, on an error, or when the receive timeout runs out.
            while ((got = read(fd, buffer, sizeof buffer)) > 0)
                answer.append(buffer, size_t(got));
        }
    }
    close(fd);
    return answer;
}

// The status line's code of an HTTP answer, 0 for none.
int httpStatus(const std::string& answer)
{
    // rfind(..., 0) is a prefix test. atoi then reads the digits after the 9-character "HTTP/1.1
    // "; for example, "HTTP/1.1 503 ..." gives 503.
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(answer.c_str() + 9) : 0;
}

// Asks path until its status is wanted, up to the limit.
bool awaitHttpStatus(int port, const std::string& path, int wanted)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // Each try uses a fresh connection, with no pause between tries.
    while (httpStatus(httpGet(port, path)) != wanted)
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    return true;
}

// A site that joins "/" opens a new room and is site 1. A site joining that room's path becomes
// site 2 and is told both are present. "/new" opens yet another room.
TEST_F(RelayFixture, TwoSitesHearEachOtherInOrderInAFreshRoom)
{
    start();
    Site host(url("/"));
    JoinedMessage hostJoined = host.joined();
    std::string code;
    EXPECT_TRUE(parseRoomCode(hostJoined.room, code)) << hostJoined.room;
    EXPECT_EQ(hostJoined.you, 1);

    Site guest(url(roomPath(hostJoined.room)));
    JoinedMessage guestJoined = guest.joined();
    EXPECT_EQ(guestJoined.room, hostJoined.room);
    EXPECT_EQ(guestJoined.present, (std::vector<uint16_t>{1, 2}));
    ASSERT_TRUE(host.awaitKind(RelayPeerJoined));
    EXPECT_EQ(host.first(RelayPeerJoined)->site, 2);

    // 300 payloads per side take the counter past 255, so the high byte of numbered() is exercised
    // too.
    exchangeInOrder(host, 1, guest, 2, 300);

    Site other(url("/new"));
    EXPECT_NE(other.joined().room, hostJoined.room);
}

TEST_F(RelayFixture, ASitePastTheRoomsSizeAndAMalformedCodeAreRefusedWithAReason)
{
    start();
    Site a(url("/"));
    std::string code = a.joined().room;
    std::vector<std::unique_ptr<Site>> others;
    // Site a is already in the room, so this fills it to exactly maxSitesPerRoom. Each joined()
    // call waits, which keeps the ids in join order.
    for (int i = 1; i < maxSitesPerRoom; ++i) {
        others.push_back(std::make_unique<Site>(url(roomPath(code))));
        others.back()->joined();
    }
    Site fourth(url(roomPath(code)));
    EXPECT_EQ(fourth.awaitCloseCode(), CloseRoomFull);
    EXPECT_EQ(fourth.closeReason(), "room full");
    // The refused site was closed without ever being told it joined.
    EXPECT_EQ(fourth.first(RelayJoined), nullptr);

    Site malformed(url("/not-a-room"));
    EXPECT_EQ(malformed.awaitCloseCode(), CloseBadRoomCode);
    EXPECT_EQ(malformed.closeReason(), "malformed room code");
}

// Two rooms run side by side, so a broken rule in the first room can be seen not to disturb the
// second.
TEST_F(RelayFixture, OversizedMessagesAndFloodsCloseOnlyTheirSender)
{
    start();
    Site a(url("/"));
    std::string code = a.joined().room;
    Site big(url(roomPath(code)));
    big.joined();
    Site c(url("/")); // another room, which must go on throughout
    std::string otherCode = c.joined().room;
    Site d(url(roomPath(otherCode)));
    d.joined();

    // One byte over maxSendBytes, with EnvelopeSend as the first byte.
    std::vector<uint8_t> oversized(maxSendBytes + 1, 0);
    oversized[0] = EnvelopeSend;
    ASSERT_TRUE(sendRawToRelay(big.connection, oversized));
    EXPECT_EQ(big.awaitCloseCode(), CloseTooBig);
    ASSERT_TRUE(a.awaitKind(RelayPeerLeft));
    // Site a is told that site 2 (big) left.
    EXPECT_EQ(a.first(RelayPeerLeft)->site, 2);

    Site flood(url(roomPath(code)));
    // The flood site gets id 3 even though site 2 has gone: ids in a room keep counting up and are
    // not reused.
    EXPECT_EQ(flood.joined().you, 3);
    // Far more than the burst, queued at once: arriving within a fraction of the seconds they would need.
    uint8_t payload[] = {1};
    // 3000 one-byte sends, all queued before the connection is serviced once.
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(sendToRoom(flood.connection, payload, 1));
    EXPECT_EQ(flood.awaitCloseCode(), CloseBadMessage);
    EXPECT_EQ(flood.closeReason(), "too many messages");

    exchangeInOrder(c, 1, d, 2, 100);
    // The first room still works for the site that broke no rule.
    Site e(url(roomPath(code)));
    // Id 4 follows the flood site's 3, even after that site was closed.
    EXPECT_EQ(e.joined().you, 4);
    exchangeInOrder(a, 1, e, 4, 10);
}

TEST_F(RelayFixture, DelayedAndJitteredMessagesKeepEachSitesOrder)
{
    // Every relayed message is held back by a delay that varies, yet each sender's order must
    // still hold.
    start({"--delay", "20", "--jitter", "30"});
    Site a(url("/"));
    Site b(url(roomPath(a.joined().room)));
    b.joined();
    exchangeInOrder(a, 1, b, 2, 200);
}

// After SIGTERM the relay reports 503 on /healthz, refuses new rooms, and keeps the existing room
// working. It exits with status 0 once the last site of that room has left, and logs the room's
// opening and closing to stderr.
TEST_F(RelayFixture, AStoppingRelayFinishesItsRoomsTakesNoNewOneAndEndsWithTheLast)
{
    // This must be set before start, because startRelay only makes the stderr pipe when it sees
    // Capture.
    relay.errorsTo = RelayErrors::Capture;
    start({"--grace", "600"});
    EXPECT_EQ(httpStatus(httpGet(relay.port, "/healthz")), 200);
    auto a = std::make_unique<Site>(url("/"));
    std::string code = a->joined().room;
    auto b = std::make_unique<Site>(url(roomPath(code)));
    b->joined();

    kill(relay.pid, SIGTERM);
    // The health answer changes some time after the signal, so it is asked until it reads 503.
    ASSERT_TRUE(awaitHttpStatus(relay.port, "/healthz", 503));
    Site fresh(url("/"));
    EXPECT_EQ(fresh.awaitCloseCode(), CloseRestarting);
    EXPECT_EQ(fresh.closeReason(), "relay restarting: try again");
    // The room in progress goes on, and its sites may come back to it.
    exchangeInOrder(*a, 1, *b, 2, 20);
    // Destroying b closes its connection. The returning site then joins as site 3.
    b.reset();
    Site back(url(roomPath(code)));
    EXPECT_EQ(back.joined().you, 3);
    exchangeInOrder(*a, 1, back, 3, 20);
    EXPECT_EQ(a->first(RelayClosed), nullptr);

    a.reset();
    // The relay can only end once its last site leaves, so back's connection is closed here
    // instead of at the end of the scope. Setting it to nullptr hands the destructor nullptr
    // rather than the closed connection.
    closeRelay(back.connection);
    back.connection = nullptr;
    // No further signal is sent: the relay must end on its own. TearDown then sees pid -1 and does
    // nothing.
    EXPECT_EQ(awaitRelayEnd(relay, limitMs), 0) << "the relay did not end with its last room";
    EXPECT_NE(relay.finalErrors.find("bounzer-relay: room " + code + " opened"), std::string::npos)
        << relay.finalErrors;
    EXPECT_NE(relay.finalErrors.find("bounzer-relay: room " + code + " closed after "), std::string::npos)
        << relay.finalErrors;
    // Three distinct sites went through the room: a, b and back.
    EXPECT_NE(relay.finalErrors.find(", 3 sites: last site left"), std::string::npos) << relay.finalErrors;
}

TEST_F(RelayFixture, AStoppingRelayEndsOnASecondSignalOrAfterItsGrace)
{
    struct Case {
        const char* grace;
        bool secondSignal;
    };
    // Either a second SIGTERM or a one-second grace must end a draining relay with status 0,
    // closing its remaining site with CloseGoingAway.
    for (const Case& c : {Case{"600", true}, Case{"1", false}}) {
        // The same RelayProcess is reused. The previous round's awaitRelayEnd left pid and both
        // pipes at -1.
        relay.errorsTo = RelayErrors::Capture;
        start({"--grace", c.grace});
        Site a(url("/"));
        a.joined();
        kill(relay.pid, SIGTERM);
        // Waiting for "draining" makes sure the first SIGTERM has been handled. A second one sent
        // while the first is still pending could merge with it, since ordinary signals do not
        // queue.
        ASSERT_TRUE(awaitRelayError(relay, "draining", limitMs)) << relay.finalErrors;
        if (c.secondSignal)
            kill(relay.pid, SIGTERM);
        EXPECT_EQ(awaitRelayEnd(relay, limitMs), 0) << "grace " << c.grace;
        EXPECT_EQ(a.awaitCloseCode(), CloseGoingAway) << "grace " << c.grace;
        EXPECT_NE(relay.finalErrors.find("closed after"), std::string::npos) << relay.finalErrors;
        EXPECT_NE(relay.finalErrors.find("relay shutting down"), std::string::npos) << relay.finalErrors;
    }
}

// /metrics as the Prometheus client's parser reads it: every sample by its name and sorted labels. Empty if
// the parser refused the text (or is missing).
std::map<std::string, double> readMetrics(int port)
{
    std::string answer = httpGet(port, "/metrics");
    EXPECT_EQ(httpStatus(answer), 200);
    // The body starts after the blank line that ends the headers; the + 4 skips that "\r\n\r\n".
    size_t body = answer.find("\r\n\r\n");
    auto file = std::filesystem::temp_directory_path() / ("bounzer-metrics-" + std::to_string(getpid()));
    // The temporary ofstream is destroyed at the end of this statement, so the file is flushed and
    // closed before the parser reads it.
    std::ofstream(file) << (body == std::string::npos ? "" : answer.substr(body + 4));
    // BOUNZER_READ_METRICS is a string literal joined to its neighbours at compile time. The file
    // reaches the script on its standard input.
    std::string command = "/usr/bin/python3 " BOUNZER_READ_METRICS " < " + file.string();
    std::map<std::string, double> samples;
    std::string parsed;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            parsed.append(buffer, got);
        // A nonzero exit fails the test, but whatever the script printed is still parsed.
        if (pclose(pipe) != 0)
            ADD_FAILURE() << "the parser refused /metrics:\n" << answer;
    }
    std::filesystem::remove(file);
    std::istringstream lines(parsed);
    std::string line;
    while (std::getline(lines, line))
        if (size_t space = line.rfind(' '); line[0] != '#' && space != std::string::npos)
            samples[line.substr(0, space)] = std::atof(line.c_str() + space + 1);
    return samples;
}

TEST_F(RelayFixture, MetricsParseAsPrometheusTextAndMoveAsMessagesPass)
{
    start();
    auto before = readMetrics(relay.port);
    ASSERT_FALSE(before.empty());
    // std::map's operator[] yields 0 for a name that is not in the map.
    EXPECT_EQ(before["bounzer_relay_rooms"], 0);
    EXPECT_EQ(before["bounzer_relay_messages_received_total"], 0);
    EXPECT_EQ(before["bounzer_relay_message_wait_seconds_count"], 0);

    Site a(url("/"));
    std::string code = a.joined().room;
    Site b(url(roomPath(code)));
    b.joined();
    Site c(url(roomPath(code)));
    c.joined();
    exchangeInOrder(a, 1, b, 2, 25); // 50 sends of 3 bytes, each to two sites, as 6-byte messages
    auto during = readMetrics(relay.port);
    EXPECT_EQ(during["bounzer_relay_rooms"], 1);
    EXPECT_EQ(during["bounzer_relay_sites"], 3);
    EXPECT_EQ(during["bounzer_relay_spectators"], 0);
    EXPECT_EQ(during["bounzer_relay_draining"], 0);
    EXPECT_EQ(during["bounzer_relay_rooms_opened_total"], 1);
    // 25 payloads from each of two sites make 50 messages received.
    EXPECT_EQ(during["bounzer_relay_messages_received_total"], 50);
    // 50 messages of 6 bytes each make 300 bytes.
    EXPECT_EQ(during["bounzer_relay_received_bytes_total"], 50 * 6);
    // Each of the 50 reached two sites (c need not have read them yet to have been written to), besides the
    // three Joined and three PeerJoined.
    EXPECT_GE(during["bounzer_relay_messages_sent_total"], 2 * 50);
    // Each sent message adds one wait observation, and a histogram's +Inf bucket always equals its
    // count.
    EXPECT_EQ(during["bounzer_relay_message_wait_seconds_count"], during["bounzer_relay_messages_sent_total"]);
    EXPECT_EQ(during["bounzer_relay_message_wait_seconds_bucket{le=\"+Inf\"}"],
              during["bounzer_relay_message_wait_seconds_count"]);
    // The bound is strict because the Joined and PeerJoined messages add bytes beyond the 600
    // carried by relayed payloads.
    EXPECT_GT(during["bounzer_relay_sent_bytes_total"], 2 * 50 * 6);

    std::vector<uint8_t> oversized(maxSendBytes + 1, 0);
    oversized[0] = EnvelopeSend;
    ASSERT_TRUE(sendRawToRelay(c.connection, oversized));
    EXPECT_EQ(c.awaitCloseCode(), CloseTooBig);
    ASSERT_TRUE(a.awaitKind(RelayPeerLeft));
    auto after = readMetrics(relay.port);
    // The close of c is counted once under its code and reason, and the number of sites drops from
    // 3 to 2.
    EXPECT_EQ(after["bounzer_relay_closes_total{code=\"1009\",reason=\"message too big\"}"], 1);
    EXPECT_EQ(after["bounzer_relay_sites"], 2);
}

TEST_F(RelayFixture, OnePortServesThePageAndTheRooms)
{
    auto folder = std::filesystem::temp_directory_path() / ("bounzer-relay-web-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // "/" must serve index.html, and a .wasm file must be sent with the application/wasm content
    // type.
    std::ofstream(folder / "index.html") << "<title>page under test</title>\n";
    std::ofstream(folder / "index.wasm") << "wasm";
    start({"--web", folder.string()});

    std::string page = httpGet(relay.port, "/");
    EXPECT_NE(page.find("200 OK"), std::string::npos) << page;
    EXPECT_NE(page.find("page under test"), std::string::npos) << page;
    std::string module = httpGet(relay.port, "/index.wasm");
    EXPECT_NE(module.find("application/wasm"), std::string::npos) << module;
    // A path that climbs out of the web folder must not come back with that system file's
    // contents.
    EXPECT_EQ(httpGet(relay.port, "/../../etc/passwd").find("root:"), std::string::npos);

    // WebSocket rooms work on the same port that serves the files.
    Site a(url("/"));
    Site b(url(roomPath(a.joined().room)));
    b.joined();
    exchangeInOrder(a, 1, b, 2, 10);
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

// The program's own answer to a command line: its exit status and what it printed.
int runProgram(const std::string& arguments, std::string& output)
{
    // "2>&1" merges the program's error output into what is read back.
    std::string command = std::string(BOUNZER_RELAY_PROGRAM) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[512];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    int status = pclose(pipe);
    // Anything other than a normal exit gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RelayProgram, AnswersItsCommandLineWithoutListening)
{
    std::string output;
    EXPECT_EQ(runProgram("--version", output), 0);
    EXPECT_NE(output.find("relay protocol 1"), std::string::npos) << output;
    output.clear();
    EXPECT_EQ(runProgram("--help", output), 0);
    EXPECT_NE(output.find("--delay MS"), std::string::npos) << output;
    output.clear();
    // 70000 is above the largest port number, 65535, so the program must exit with status 2 and a
    // message.
    EXPECT_EQ(runProgram("--port 70000", output), 2);
    EXPECT_NE(output.find("--port needs a whole number"), std::string::npos) << output;
}

} // namespace
