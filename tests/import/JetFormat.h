#pragma once

// The page layout of a Jet 4 file as the tests write and read it: pages of
// 4096 bytes; a data or long-value page counts its rows at byte 12 and lists
// their offsets from byte 14, each offset keeping flags in its top bits.

namespace tvn::test::jetformat {

constexpr int kPage = 4096;
constexpr int kRowCountAt = 12;
constexpr int kFirstOffsetAt = 14;
constexpr int kOffsetMask = 0x1FFF;

} // namespace tvn::test::jetformat
