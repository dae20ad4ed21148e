/*
 * A test-side WebSocket client over plain TCP to loopback. Opening writes the upgrade request by
 * hand, and every byte read but not yet used waits in the socket's pending buffer, from which
 * frames are cut one at a time. readFrame records the relay's first close frame in the socket, so
 * later waits stop at once. Each read goes through poll with the time left until a deadline, so no
 * wait outlasts its limit; frames are built by webSocketFrame and written whole by sendRaw.
 */
#include "raw_websocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because a negative timeout would make poll wait without end; at 0 it returns at
// once.
int leftMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads more into pending, up to the deadline; false at the end of the stream or the deadline.
bool readMore(RawWebSocket& socket, Clock::time_point deadline)
{
    pollfd readable{socket.fd, POLLIN, 0};
    // Zero means the deadline passed with nothing to read; a negative result is an error.
    if (poll(&readable, 1, leftMs(deadline)) <= 0)
        return false;
    char buffer[4096];
    ssize_t got = read(socket.fd, buffer, sizeof buffer);
    // A read of 0 is the peer ending the stream.
    if (got <= 0)
        return false;
    socket.pending.append(buffer, static_cast<size_t>(got));
    return true;
}

struct Frame {
    uint8_t opcode = 0;
    std::string payload;
};

// The next whole frame from the relay (never masked), up to the deadline.
bool readFrame(RawWebSocket& socket, Clock::time_point deadline, Frame& frame)
{
    for (;;) {
        const std::string& p = socket.pending;
        if (p.size() >= 2) {
            // The low seven bits of the second byte are the length; 126 means a 16-bit big-endian
            // length in bytes 2 and 3 with a four-byte header. For example 0x82, 0x7E, 0x01, 0x00
            // is a binary frame of 256 bytes after the header. The mask bit is not read, as relay
            // frames are unmasked.
            size_t length = static_cast<uint8_t>(p[1]) & 0x7f, header = 2;
            // With fewer than four bytes the length stays 126, no frame is taken, and more is
            // read.
            if (length == 126 && p.size() >= 4) {
                length = (static_cast<size_t>(static_cast<uint8_t>(p[2])) << 8) | static_cast<uint8_t>(p[3]);
                header = 4;
            }
            if (length != 126 && length != 127 && p.size() >= header + length) {
                frame.opcode = static_cast<uint8_t>(p[0]) & 0x0f;
                frame.payload = p.substr(header, length);
                // Removes the frame so the next call starts at the following one.
                socket.pending.erase(0, header + length);
                // Only the first close frame is recorded: its code is the first two payload bytes,
                // big-endian, and the reason the rest; a close with no payload leaves the code at
                // 0.
                if (frame.opcode == 8 && !socket.closeSeen) {
                    socket.closeSeen = true;
                    if (frame.payload.size() >= 2) {
                        socket.closeCode = static_cast<uint16_t>((static_cast<uint8_t>(frame.payload[0]) << 8) |
                                                                 static_cast<uint8_t>(frame.payload[1]));
                        socket.closeReason = frame.payload.substr(2);
                    }
                }
                return true;
            }
        }
        if (!readMore(socket, deadline))
            return false;
    }
}

bool connectTo(RawWebSocket& socket, int port)
{
    socket.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed socket call leaves fd at -1, and connect is then not tried.
    return socket.fd >= 0 && connect(socket.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

} // namespace

// The socket owns its descriptor; code that closes fd itself sets it to -1 so it is not closed
// twice here.
RawWebSocket::~RawWebSocket()
{
    if (fd >= 0)
        close(fd);
}

bool openRawSocket(RawWebSocket& socket, int port)
{
    return connectTo(socket, port);
}

bool openRawWebSocket(RawWebSocket& socket, int port, const std::string& path, const std::string& headers)
{
    if (!connectTo(socket, port))
        return false;
    // The key is fixed and the answer's accept header is not checked; extra header lines go before
    // the blank line that ends the request.
    std::string request = "GET " + path +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                          "Sec-WebSocket-Protocol: bounzer-relay\r\n" +
                          headers + "\r\n";
    if (!sendRaw(socket, {request.begin(), request.end()}))
        return false;
    auto deadline = Clock::now() + std::chrono::seconds(20);
    size_t end;
    while ((end = socket.pending.find("\r\n\r\n")) == std::string::npos)
        if (!readMore(socket, deadline))
            return false;
    // Only the status line is checked. Bytes after the header's blank line stay in pending, so a
    // frame sent right after the 101 is not lost.
    bool upgraded = socket.pending.rfind("HTTP/1.1 101", 0) == 0;
    socket.pending.erase(0, end + 4);
    return upgraded;
}

std::vector<uint8_t> webSocketFrame(uint8_t opcode, const std::vector<uint8_t>& payload, bool masked)
{
    // The FIN bit is always set, so each message is a single frame. With masking, a 100-byte
    // payload gets a head of 0x82, 0xE4 and four mask bytes: six bytes before the payload.
    std::vector<uint8_t> frame = {static_cast<uint8_t>(0x80 | opcode)};
    uint8_t maskBit = masked ? 0x80 : 0;
    if (payload.size() < 126) {
        frame.push_back(static_cast<uint8_t>(maskBit | payload.size()));
    } else {
        frame.push_back(maskBit | 126);
        frame.push_back(static_cast<uint8_t>(payload.size() >> 8));
        frame.push_back(static_cast<uint8_t>(payload.size()));
    }
    // A fixed mask; byte i is XORed with mask[i % 4].
    uint8_t mask[4] = {0x37, 0xfa, 0x21, 0x3d};
    if (masked)
        frame.insert(frame.end(), mask, mask + 4);
    for (size_t i = 0; i < payload.size(); ++i)
        frame.push_back(masked ? payload[i] ^ mask[i % 4] : payload[i]);
    return frame;
}

bool sendRaw(RawWebSocket& socket, const std::vector<uint8_t>& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes writing to a closed peer an error instead of a SIGPIPE that would end
        // the test process; partial sends are looped until all bytes are out.
        ssize_t n = send(socket.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool awaitRawClose(RawWebSocket& socket, int limitMs, uint16_t& code, std::string& reason)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    Frame frame;
    // Frames other than the close are read and dropped.
    while (!socket.closeSeen && readFrame(socket, deadline, frame)) {
    }
    code = socket.closeCode;
    reason = socket.closeReason;
    // Without a close frame, time left means readFrame stopped because the stream ended or failed
    // before the deadline.
    return socket.closeSeen || leftMs(deadline) > 0; // a close frame, or the stream ended before the deadline
}

std::vector<uint8_t> awaitRawMessage(RawWebSocket& socket, int limitMs)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    Frame frame;
    // Text, ping and other frames are skipped; once a close frame has been seen, even one read
    // here, the result is empty.
    while (!socket.closeSeen && readFrame(socket, deadline, frame))
        if (frame.opcode == 2)
            return {frame.payload.begin(), frame.payload.end()};
    return {};
}
