/*
 * Encodes and decodes relay envelopes: the encoders append a kind byte and little-endian u16
 * fields to out, and the decoders accept one whole message only when its kind and exact length
 * match.
 */
#include "net/relay_envelope.h"

namespace {

// Low byte first: 0x1234 becomes 0x34 then 0x12.
void putU16(uint16_t value, std::vector<uint8_t>& out)
{
    out.push_back(static_cast<uint8_t>(value & 0xff));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

uint16_t getU16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

void encodeSite(EnvelopeKind kind, uint16_t site, std::vector<uint8_t>& out)
{
    out.push_back(kind);
    putU16(site, out);
}

} // namespace

void encodeJoined(const JoinedMessage& joined, std::vector<uint8_t>& out)
{
    out.push_back(EnvelopeJoined);
    out.push_back(relayProtocolVersion);
    for (size_t i = 0; i < roomCodeLength; ++i)
        out.push_back(i < joined.room.size() ? static_cast<uint8_t>(joined.room[i]) : '0');
    putU16(joined.you, out);
    out.push_back(static_cast<uint8_t>(joined.present.size()));
    for (uint16_t site : joined.present)
        putU16(site, out);
}

void encodePeerJoined(uint16_t site, std::vector<uint8_t>& out)
{
    encodeSite(EnvelopePeerJoined, site, out);
}

void encodePeerLeft(uint16_t site, std::vector<uint8_t>& out)
{
    encodeSite(EnvelopePeerLeft, site, out);
}

void encodeFrom(uint16_t sender, const uint8_t* payload, size_t size, std::vector<uint8_t>& out)
{
    encodeSite(EnvelopeFrom, sender, out);
    out.insert(out.end(), payload, payload + size);
}

bool encodeSend(uint16_t target, const uint8_t* payload, size_t size, std::vector<uint8_t>& out)
{
    if (size > maxPayloadBytes)
        return false;
    encodeSite(EnvelopeSend, target, out);
    out.insert(out.end(), payload, payload + size);
    return true;
}

bool decodeJoined(const uint8_t* bytes, size_t size, JoinedMessage& joined)
{
    // 1 kind + 1 version + 10 room + 2 you + 1 count = 15 bytes; with three sites present, the
    // size must be exactly 21.
    constexpr size_t fixed = 2 + roomCodeLength + 2 + 1;
    if (size < fixed || bytes[0] != EnvelopeJoined || bytes[1] != relayProtocolVersion)
        return false;
    size_t count = bytes[fixed - 1];
    // Any extra or missing bytes after the ids refuse the message.
    if (size != fixed + 2 * count)
        return false;
    joined.room.assign(reinterpret_cast<const char*>(bytes + 2), roomCodeLength);
    joined.you = getU16(bytes + 2 + roomCodeLength);
    joined.present.clear();
    for (size_t i = 0; i < count; ++i)
        joined.present.push_back(getU16(bytes + fixed + 2 * i));
    return true;
}

bool decodePeerSite(const uint8_t* bytes, size_t size, EnvelopeKind kind, uint16_t& site)
{
    if (size != 3 || bytes[0] != kind)
        return false;
    site = getU16(bytes + 1);
    return true;
}

bool decodeFrom(const uint8_t* bytes, size_t size, FromMessage& from)
{
    if (size < fromHeaderBytes || bytes[0] != EnvelopeFrom)
        return false;
    from.sender = getU16(bytes + 1);
    // The payload points into bytes, so it is only valid while the caller's message buffer lives.
    from.payload = bytes + fromHeaderBytes;
    from.payloadSize = size - fromHeaderBytes;
    return true;
}

bool decodeSend(const uint8_t* bytes, size_t size, SendMessage& send)
{
    // Unlike From, Send is also capped at maxSendBytes, 1024 bytes in all.
    if (size < sendHeaderBytes || size > maxSendBytes || bytes[0] != EnvelopeSend)
        return false;
    send.target = getU16(bytes + 1);
    send.payload = bytes + sendHeaderBytes;
    send.payloadSize = size - sendHeaderBytes;
    return true;
}
