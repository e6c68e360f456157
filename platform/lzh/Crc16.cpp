/*
 * Computes a CRC-16 over a buffer, eight bytes per step through lookup tables and the remaining
 * bytes singly. crc16 takes the running value and returns the new one, so data can come in pieces,
 * each call continuing from the last result. The tables are built once, on the first call.
 */
#include "platform/lzh/Crc16.h"

#include <array>

namespace tvn::lzh {

namespace {

// Eight tables of the slicing-by-8 method: table[k][b] is the CRC of byte b
// followed by k zero bytes.
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

Tables makeTables()
{
    Tables t {};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t c = static_cast<std::uint16_t>(i);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? static_cast<std::uint16_t>((c >> 1) ^ 0xA001) : static_cast<std::uint16_t>(c >> 1);
        t[0][i] = c;
    }
    for (unsigned i = 0; i < 256; ++i)
        for (int k = 1; k < 8; ++k)
            t[k][i] = static_cast<std::uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    return t;
}

const Tables& tables()
{
    static const Tables t = makeTables();
    return t;
}

} // namespace

std::uint16_t crc16(std::uint16_t crc, const void* data, std::size_t size)
{
    const Tables& t = tables();
    const auto* p = static_cast<const unsigned char*>(data);
    while (size >= 8) {
        // The old CRC affects just the first two bytes, low byte first. Seven bytes follow p[0],
        // hence t[7]; none follow p[7], hence t[0].
        const unsigned a = (p[0] | (p[1] << 8)) ^ crc;
        crc = static_cast<std::uint16_t>(t[7][a & 0xFF] ^ t[6][a >> 8] ^ t[5][p[2]] ^ t[4][p[3]] ^ t[3][p[4]]
            ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
        p += 8;
        size -= 8;
    }
    while (size--)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF]);
    return crc;
}

} // namespace tvn::lzh
