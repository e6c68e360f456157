#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <cstdint>
#include <optional>

class QIODevice;

namespace tvn::lzh {

// The "new" LHA methods -lh4- .. -lh7- share one block format (LZ77 with
// Huffman-coded blocks) and differ only in the dictionary size and in the
// size of the position tree.
struct LhMethod {
    int dictBits; // log2 of the dictionary size in bytes
    int np; // number of position codes
    int pbit; // bits of the count of position code lengths
};

// The parameters of method id ("-lh5-"), or nothing for a method that is not
// of this family.
std::optional<LhMethod> lhMethod(QByteArrayView methodId);

// The -lh5- parameters: 8 KiB dictionary.
constexpr LhMethod kLh5 { 13, 14, 4 };

// Decodes packedSize bytes read from in (from its current position) into
// exactly originalSize bytes written to out, and sets *crc to the CRC-16 of
// what was written. Answers 0, HuffmanCode for damaged data, CannotRead when
// the data ends early or cannot be read, CannotWrite/DiskFull when out fails.
// The stored CRC is compared by the caller.
int lhDecode(const LhMethod& method, QIODevice& in, quint64 packedSize, QIODevice& out, quint64 originalSize,
    std::uint16_t* crc);

struct EncodeResult {
    int code = 0; // 0, CannotRead for a failing source, CannotWrite/DiskFull for out
    quint64 originalSize = 0; // bytes read from the source
    quint64 packedSize = 0; // bytes written to out
    std::uint16_t crc = 0; // CRC-16 of the source bytes
};

// Compresses everything in holds from its current position to its end with
// -lh5- into out.
EncodeResult lh5Encode(QIODevice& in, QIODevice& out);

// The code of a failed write: DiskFull when the system ran out of space,
// else CannotWrite.
int writeFailureCode();

namespace detail {
// Code lengths (at most 16 bits) of a Huffman code for freq[0..n). Answers
// the number of symbols that occur; when it is below 2 all lengths are 0 and
// *only holds the symbol (0 when none occurs), which the format sends as a
// code of length zero.
int huffmanLengths(const std::uint32_t* freq, int n, std::uint8_t* lens, int* only);
} // namespace detail

} // namespace tvn::lzh
