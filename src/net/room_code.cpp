/*
 * Room codes in Crockford base32: values map to characters through alphabet, and reading folds
 * case and lookalike letters before mapping back.
 */
#include "net/room_code.h"

namespace {

// The index of each character is its 5-bit value: '0' is 0, 'Z' is 31.
constexpr char alphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

// The 5-bit value of a character as Crockford's decoding reads it, or -1.
int digitValue(char c)
{
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    if (c == 'I' || c == 'L')
        return 1;
    if (c == 'O')
        return 0;
    for (int i = 0; i < 32; ++i)
        if (alphabet[i] == c)
            return i;
    return -1;
}

} // namespace

std::string makeRoomCode(uint64_t bits, char shard)
{
    std::string code(roomCodeLength, '0');
    for (size_t i = 0; i < roomCodeLength; ++i)
        code[i] = alphabet[(bits >> (5 * (roomCodeLength - 1 - i))) & 31];
    if (shard != 0)
        code[0] = shard;
    return code;
}

bool parseShardLetter(std::string_view text, char& letter)
{
    const int value = text.size() == 1 ? digitValue(text[0]) : -1;
    if (value < 0)
        return false;
    letter = alphabet[value];
    return true;
}

bool parseRoomCode(std::string_view text, std::string& code)
{
    if (text.size() != roomCodeLength)
        return false;
    code.assign(roomCodeLength, '0');
    for (size_t i = 0; i < roomCodeLength; ++i) {
        int value = digitValue(text[i]);
        if (value < 0)
            return false;
        // Writing back through alphabet makes "abc" and "ABC" the same code.
        code[i] = alphabet[value];
    }
    return true;
}
