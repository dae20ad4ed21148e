#pragma once
// A WebSocket client that writes the bytes a test chooses, frame by frame, for what the relay client never
// sends: unmasked frames, text that is not UTF-8, a message trickled in, a forwarded-for header. Loopback
// only; every wait is bounded.
#include <cstdint>
#include <string>
#include <vector>

struct RawWebSocket {
    int fd = -1;
    std::string pending; // bytes read past the opening handshake
    bool closeSeen = false; // the relay's close frame has come
    uint16_t closeCode = 0;
    std::string closeReason;
    ~RawWebSocket();
};

// Connects to 127.0.0.1:port and asks for path with the relay's subprotocol and extra header lines (each
// ending in \r\n); true once the relay answered 101.
bool openRawWebSocket(RawWebSocket& socket, int port, const std::string& path, const std::string& headers = {});

// Only connects, for a socket that never asks anything.
bool openRawSocket(RawWebSocket& socket, int port);

// A frame with the given opcode (1 text, 2 binary), masked as a client must unless told otherwise.
std::vector<uint8_t> webSocketFrame(uint8_t opcode, const std::vector<uint8_t>& payload, bool masked = true);

bool sendRaw(RawWebSocket& socket, const std::vector<uint8_t>& bytes);

// Reads frames until the relay's close frame or the end of the stream, up to limitMs: true if either came;
// code 0 and an empty reason for an end without a close frame.
bool awaitRawClose(RawWebSocket& socket, int limitMs, uint16_t& code, std::string& reason);

// Reads until the first binary frame, up to limitMs; its payload, or empty (also at a close frame).
std::vector<uint8_t> awaitRawMessage(RawWebSocket& socket, int limitMs);
