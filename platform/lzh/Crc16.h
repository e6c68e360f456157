#pragma once

#include <cstddef>
#include <cstdint>

namespace tvn::lzh {

// The CRC-16 of LZH archives (polynomial 0x8005 bit-reversed as 0xA001,
// start value 0, no final inversion), used for the data of each entry and
// for the level-2 header.
std::uint16_t crc16(std::uint16_t crc, const void* data, std::size_t size);

} // namespace tvn::lzh
