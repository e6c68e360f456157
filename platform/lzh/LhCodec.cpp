/*
 * Unpacks and packs LZH entry data, where matches against a sliding dictionary are coded with
 * Huffman trees sent block by block. In decoding, bits pass through three trees (code lengths,
 * literals with match lengths, positions) into a ring buffer that is written out as it fills. In
 * encoding, input is matched through hash chains and collected as tokens, and a block is written
 * once the frequencies of its tokens are known. Both directions must agree on the order of fields
 * in a block and on how codes follow from lengths. The CRC covers the unpacked bytes either way.
 */
#include "platform/lzh/LhCodec.h"

#include "platform/lzh/Crc16.h"
#include "platform/lzh/LzhError.h"

#include <QIODevice>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace tvn::lzh {

using detail::huffmanLengths;

namespace {

// Alphabet sizes shared by the family.
constexpr int kMaxMatch = 256;
constexpr int kThreshold = 3; // shortest match
constexpr int kNC = 256 + kMaxMatch - kThreshold + 1; // literals and match lengths: 510
constexpr int kNT = 16 + 3; // code-length codes
constexpr int kTBit = 5;
constexpr int kCBit = 9;
constexpr int kMaxNP = 17; // -lh7-
constexpr int kMaxBits = 16; // longest Huffman code

// ---------------------------------------------------------------------------
// Decoding

// Reads the packed data most significant bit first. Past the end it delivers
// zero bits and remembers that more was consumed than exists.
class BitReader {
public:
    BitReader(QIODevice& in, quint64 limit)
        : in_(in)
        , left_(limit)
    {
    }

    // Shows the next 16 bits without using them, so a short last code can be looked up although
    // zeros follow it. Peeked bits do not count in consumed_ and so cannot cause an overrun.
    unsigned peek16()
    {
        if (count_ < 16)
            refill();
        return static_cast<unsigned>(bits_ >> (count_ - 16)) & 0xFFFF;
    }
    void skip(int n)
    {
        if (count_ < n)
            refill();
        count_ -= n;
        consumed_ += static_cast<quint64>(n);
    }
    unsigned get(int n)
    {
        // count_ can be 64 here, and shifting a 64-bit value by 64 is undefined.
        if (n == 0)
            return 0;
        if (count_ < n)
            refill();
        count_ -= n;
        consumed_ += static_cast<quint64>(n);
        return static_cast<unsigned>(bits_ >> count_) & ((1u << n) - 1);
    }
    // True once more bits were used than the data holds.
    bool overrun() const { return consumed_ > delivered_ * 8; }
    bool readFailed() const { return readFailed_; }

private:
    void refill()
    {
        // A byte is added only while at most 56 bits are held, so no unread bit is pushed out of
        // bits_. The zero bytes supplied past the end are not counted in delivered_, which is what
        // overrun() relies on.
        while (count_ <= 56) {
            if (pos_ == end_)
                load();
            const unsigned char b = pos_ < end_ ? chunk_[pos_++] : 0;
            bits_ = (bits_ << 8) | b;
            count_ += 8;
        }
    }
    void load()
    {
        pos_ = end_ = 0;
        if (left_ == 0)
            return;
        const qint64 want = static_cast<qint64>(std::min<quint64>(left_, sizeof chunk_));
        const qint64 got = in_.read(reinterpret_cast<char*>(chunk_), want);
        // Nothing read ends the data, as an error does. With left_ at 0, later calls return early
        // and leave readFailed_ as it is.
        if (got <= 0) {
            readFailed_ = got < 0;
            left_ = 0;
            return;
        }
        end_ = static_cast<int>(got);
        left_ -= static_cast<quint64>(got);
        delivered_ += static_cast<quint64>(got);
    }

    QIODevice& in_;
    quint64 left_;
    quint64 delivered_ = 0;
    quint64 consumed_ = 0;
    std::uint64_t bits_ = 0;
    int count_ = 0;
    unsigned char chunk_[65536];
    int pos_ = 0;
    int end_ = 0;
    bool readFailed_ = false;
};

// A canonical Huffman code as the format defines it: codes of equal length are
// consecutive and ordered by symbol. Decodes the first kTableBits through a
// table and longer codes by their length ranges. Codes that are not complete
// are accepted; reading a code that is not assigned is an error.
class HuffDecoder {
public:
    static constexpr int kTableBits = 10;

    // A tree with one symbol has no code bits: decode returns the symbol without moving the
    // reader. build cancels this, since the same object serves block after block.
    void setSingle(int symbol) { single_ = symbol; }

    // Builds the code from lens[0..n); false when the lengths over-fill the code space.
    bool build(const std::uint8_t* lens, int n)
    {
        single_ = -1;
        unsigned count[kMaxBits + 1] = {};
        for (int i = 0; i < n; ++i)
            ++count[lens[i]];
        count[0] = 0;
        std::uint32_t space = 0;
        // Measures the code space in units of the longest code: length l takes 2^(16 - l) of
        // 65536. Lengths 1, 2, 2 take 32768 + 16384 + 16384, an exact fit; 1, 1, 2 take too much.
        // The check also keeps the writes to table_ below within its bounds.
        for (int l = 1; l <= kMaxBits; ++l)
            space += count[l] << (kMaxBits - l);
        if (space > (1u << kMaxBits))
            return false;
        std::uint32_t code = 0;
        int index = 0;
        // Lengths 1, 2, 2 give first_[1] = 0 and first_[2] = (0 + 1) * 2 = 2, so the codes are 0,
        // 10 and 11 in binary. offset_[l] is where the symbols of length l begin in sorted_.
        for (int l = 1; l <= kMaxBits; ++l) {
            first_[l] = code;
            count_[l] = count[l];
            offset_[l] = index;
            code = (code + count[l]) << 1;
            index += static_cast<int>(count[l]);
        }
        sorted_.assign(static_cast<std::size_t>(index), 0);
        int next[kMaxBits + 1];
        std::copy(std::begin(offset_), std::end(offset_), std::begin(next));
        for (int s = 0; s < n; ++s)
            if (lens[s])
                sorted_[static_cast<std::size_t>(next[lens[s]]++)] = static_cast<std::uint16_t>(s);
        std::fill(std::begin(table_), std::end(table_), static_cast<std::int16_t>(-1));
        // A code of l bits fills every slot that begins with it: one of 2 bits takes 256 of the
        // 1024 slots. Slots left at -1 belong to longer codes or to none.
        for (int l = 1; l <= kTableBits; ++l) {
            for (unsigned k = 0; k < count_[l]; ++k) {
                const unsigned start = (first_[l] + k) << (kTableBits - l);
                const unsigned span = 1u << (kTableBits - l);
                const auto sym = static_cast<std::int16_t>(sorted_[static_cast<std::size_t>(offset_[l]) + k]);
                for (unsigned e = 0; e < span; ++e) {
                    table_[start + e] = sym;
                    tableLen_[start + e] = static_cast<std::uint8_t>(l);
                }
            }
        }
        return true;
    }

    // The next symbol, or -1 for a code that is not assigned.
    int decode(BitReader& in) const
    {
        if (single_ >= 0)
            return single_;
        const unsigned v = in.peek16();
        const unsigned slot = v >> (kMaxBits - kTableBits);
        if (table_[slot] >= 0) {
            in.skip(tableLen_[slot]);
            return table_[slot];
        }
        // Codes of one length are consecutive, so a code is found when its distance from first_[l]
        // is below count_[l]. Testing c >= first_[l] first keeps the unsigned subtraction from
        // wrapping.
        for (int l = kTableBits + 1; l <= kMaxBits; ++l) {
            const unsigned c = v >> (kMaxBits - l);
            if (c >= first_[l] && c - first_[l] < count_[l]) {
                in.skip(l);
                return sorted_[static_cast<std::size_t>(offset_[l]) + (c - first_[l])];
            }
        }
        return -1;
    }

private:
    int single_ = -1;
    std::uint32_t first_[kMaxBits + 1] = {};
    unsigned count_[kMaxBits + 1] = {};
    int offset_[kMaxBits + 1] = {};
    std::vector<std::uint16_t> sorted_;
    std::int16_t table_[1 << kTableBits];
    std::uint8_t tableLen_[1 << kTableBits];
};

// Decodes one entry. ring_ is dictionary and output buffer in one: bytes from flushed_ up to pos_
// still have to be written, older ones stay for matches until overwritten. It starts full of
// spaces, which is what a match reaching back before the first byte copies.
class Decoder {
public:
    Decoder(const LhMethod& m, QIODevice& in, quint64 packed, QIODevice& out)
        : m_(m)
        , in_(in, packed)
        , out_(out)
        , dictSize_(1u << m.dictBits)
        , ring_(dictSize_, ' ')
    {
    }

    // Decodes until originalSize bytes are produced, even in the middle of a block. *crc is set
    // only on success.
    int run(quint64 originalSize, std::uint16_t* crc)
    {
        quint64 left = originalSize;
        unsigned blockLeft = 0;
        const unsigned mask = dictSize_ - 1;
        while (left > 0) {
            if (blockLeft == 0) {
                blockLeft = in_.get(16);
                if (blockLeft == 0)
                    return failure(HuffmanCode);
                // The trees come in the order in which sendBlock writes them. t_ must be read
                // first because readCLen decodes the literal tree's lengths with it.
                if (!readPtLen(kNT, kTBit, 3, t_) || !readCLen() || !readPtLen(m_.np, m_.pbit, -1, p_))
                    return failure(HuffmanCode);
                if (in_.overrun())
                    return failure(CannotRead);
            }
            --blockLeft;
            const int c = c_.decode(in_);
            if (c < 0)
                return failure(HuffmanCode);
            if (c < 256) {
                put(static_cast<std::uint8_t>(c));
                --left;
            } else {
                quint64 len = static_cast<quint64>(c - 256 + kThreshold);
                const int p = p_.decode(in_);
                if (p < 0)
                    return failure(HuffmanCode);
                // The position code p is the bit width of the distance less one. Codes 0 and 1
                // stand for themselves; above that, the p - 1 bits below the top one follow. With
                // p = 5 and the bits 0100, j = 16 + 4 = 20 and dist = 21.
                unsigned j = static_cast<unsigned>(p);
                if (p > 1)
                    j = (1u << (p - 1)) + in_.get(p - 1);
                const unsigned dist = j + 1;
                // A match that runs past the original size is cut, so that left cannot wrap below
                // zero and no surplus bytes are written.
                len = std::min(len, left);
                left -= len;
                // Copied byte by byte because source and target may overlap: with dist 1, the byte
                // just put is repeated len times. The mask wraps an index that falls below zero.
                for (quint64 k = 0; k < len; ++k)
                    put(ring_[(pos_ - dist) & mask]);
            }
            // Checked after each token, since the zero bits past the end can decode as valid
            // codes.
            if (in_.overrun())
                return failure(CannotRead);
            if (writeError_)
                return writeError_;
        }
        if (!flush())
            return writeError_;
        *crc = crc_;
        return Ok;
    }

private:
    // After a failed read the decoder is fed zero bits and may stumble over them as a bad code, so
    // the read error takes precedence over the given code.
    int failure(int code) { return in_.readFailed() ? CannotRead : code; }

    void put(std::uint8_t b)
    {
        ring_[pos_++] = b;
        // The full ring is written before its first byte is reused. flushed_ goes back together
        // with pos_, so flush has one unbroken range to write. A failure is kept in writeError_,
        // which run checks after the token.
        if (pos_ == dictSize_) {
            flush();
            pos_ = 0;
            flushed_ = 0;
        }
    }
    bool flush()
    {
        if (writeError_)
            return false;
        const unsigned n = pos_ - flushed_;
        if (n == 0)
            return true;
        const char* data = reinterpret_cast<const char*>(ring_.data() + flushed_);
        crc_ = crc16(crc_, data, n);
        if (out_.write(data, n) != static_cast<qint64>(n)) {
            writeError_ = writeFailureCode();
            return false;
        }
        flushed_ = pos_;
        return true;
    }

    // Code lengths of the code-length tree (i_special 3) or the position tree.
    bool readPtLen(int nn, int nbit, int iSpecial, HuffDecoder& tree)
    {
        const int n = static_cast<int>(in_.get(nbit));
        // A count of 0 marks a tree with a single symbol, whose number follows in the same width.
        if (n == 0) {
            const int c = static_cast<int>(in_.get(nbit));
            if (c >= nn)
                return false;
            tree.setSingle(c);
            return true;
        }
        if (n > nn)
            return false;
        std::uint8_t lens[kNT > kMaxNP ? kNT : kMaxNP] = {};
        int i = 0;
        while (i < n) {
            const unsigned v = in_.peek16();
            // Three bits give the lengths 0 to 6; 111 continues with one bits up to a zero. So
            // 1110 is 7 and 11110 is 8, and a length c above 6 takes c - 3 bits.
            int c = static_cast<int>(v >> 13);
            if (c == 7) {
                unsigned bit = 1u << 12;
                while (bit && (v & bit)) {
                    bit >>= 1;
                    ++c;
                }
                if (c > kMaxBits)
                    return false;
            }
            in_.skip(c < 7 ? 3 : c - 3);
            lens[i++] = static_cast<std::uint8_t>(c);
            if (i == iSpecial) {
                int zeros = static_cast<int>(in_.get(2));
                while (zeros-- > 0 && i < nn)
                    lens[i++] = 0;
            }
        }
        // Built over all nn symbols: the lengths that were not sent are still 0, which means
        // unused.
        return tree.build(lens, nn);
    }

    // Reads the tree of literals and match lengths. Its lengths are themselves coded with t_,
    // which must already hold this block's code-length tree.
    bool readCLen()
    {
        const int n = static_cast<int>(in_.get(kCBit));
        if (n == 0) {
            const int c = static_cast<int>(in_.get(kCBit));
            if (c >= kNC)
                return false;
            c_.setSingle(c);
            return true;
        }
        if (n > kNC)
            return false;
        std::uint8_t lens[kNC] = {};
        int i = 0;
        while (i < n) {
            const int t = t_.decode(in_);
            if (t < 0)
                return false;
            if (t <= 2) {
                // Code 1 with the bits 0101 is a run of 5 + 3 = 8 zeros; code 2 starts at 20. A
                // run may go past n, but not past the array.
                int zeros = t == 0 ? 1
                    : t == 1       ? static_cast<int>(in_.get(4)) + 3
                                   : static_cast<int>(in_.get(kCBit)) + 20;
                if (i + zeros > kNC)
                    return false;
                while (zeros-- > 0)
                    lens[i++] = 0;
            } else {
                // Code 3 is length 1 and code 18, the last one, is length 16, so no length exceeds
                // kMaxBits.
                lens[i++] = static_cast<std::uint8_t>(t - 2);
            }
            if (in_.overrun())
                return false;
        }
        return c_.build(lens, kNC);
    }

    LhMethod m_;
    BitReader in_;
    QIODevice& out_;
    unsigned dictSize_;
    std::vector<std::uint8_t> ring_;
    unsigned pos_ = 0;
    unsigned flushed_ = 0;
    std::uint16_t crc_ = 0;
    int writeError_ = 0;
    HuffDecoder t_, c_, p_;
};

// ---------------------------------------------------------------------------
// Encoding

class BitWriter {
public:
    explicit BitWriter(QIODevice& out)
        : out_(out)
    {
        buf_.reserve(kChunk + 16);
    }

    // Appends the low n bits of v, highest first, and masks off the bits above them. At most 7
    // bits wait in acc_ between calls, so the 16 that callers pass at most still fit. With n = 0
    // nothing is added, which the single-symbol trees depend on.
    void put(int n, unsigned v)
    {
        acc_ = (acc_ << n) | (v & ((1u << n) - 1));
        count_ += n;
        while (count_ >= 8) {
            count_ -= 8;
            buf_.push_back(static_cast<char>(acc_ >> count_));
        }
        if (buf_.size() >= kChunk)
            flush();
    }
    // Pads the last byte with zero bits and writes everything out.
    bool finish()
    {
        if (count_ > 0)
            put(8 - count_, 0);
        flush();
        return error_ == 0;
    }
    quint64 written() const { return written_ + buf_.size(); }
    int error() const { return error_; }

private:
    static constexpr std::size_t kChunk = 1 << 16;

    void flush()
    {
        // After the first error nothing more is written, so no later chunk follows a missing one
        // and the first error code is kept.
        if (!buf_.empty() && error_ == 0) {
            if (out_.write(buf_.data(), static_cast<qint64>(buf_.size())) != static_cast<qint64>(buf_.size()))
                error_ = writeFailureCode();
        }
        written_ += buf_.size();
        buf_.clear();
    }

    QIODevice& out_;
    std::vector<char> buf_;
    std::uint64_t acc_ = 0;
    int count_ = 0;
    quint64 written_ = 0;
    int error_ = 0;
};

// Assigns codes by the same rule as HuffDecoder::build; if the two differ, packed data can no
// longer be read back. A symbol of length 0 gets code 0, which stands for no code.
void canonicalCodes(const std::uint8_t* lens, int n, std::uint16_t* codes)
{
    unsigned count[kMaxBits + 2] = {};
    for (int i = 0; i < n; ++i)
        ++count[lens[i]];
    std::uint32_t next[kMaxBits + 2] = {};
    std::uint32_t code = 0;
    for (int l = 1; l <= kMaxBits; ++l) {
        next[l] = code;
        code = (code + count[l]) << 1;
    }
    for (int i = 0; i < n; ++i)
        codes[i] = lens[i] ? static_cast<std::uint16_t>(next[lens[i]]++) : 0;
}

// Packs one input as an -lh5- stream; an object serves a single run, since CRC and totals are not
// reset. head_ holds the newest position in buf_ for each hash and prev_ leads from a position to
// the one before it with the same hash, -1 ending the chain.
class Lh5Encoder {
public:
    explicit Lh5Encoder(QIODevice& in, QIODevice& out)
        : in_(in)
        , bits_(out)
        , buf_(kBufSize + kMaxMatch + 8, 0)
        , head_(kHashSize, -1)
        , prev_(kPrevSize, -1)
    {
        tokens_.reserve(kBlockTokens);
    }

    // Matches lazily: a match is held back until the next position has been searched, and is sent
    // if that search finds nothing longer. Otherwise the byte at its start goes out as a literal
    // and the new match is held in its place.
    EncodeResult run()
    {
        EncodeResult r;
        int prevLen = 0, prevDist = 0;
        bool pending = false; // a literal or match starts at pos_ - 1 and waits for the lazy check
        for (;;) {
            if (!fill()) {
                r.code = CannotRead;
                return r;
            }
            if (pos_ >= len_)
                break;
            const int lookahead = len_ - pos_;
            int curLen = 0, curDist = 0;
            // hash reads three bytes, so the last two positions of the input are neither inserted
            // nor searched.
            if (lookahead >= kThreshold) {
                insert(pos_);
                if (prevLen < kMaxLazy)
                    curLen = longestMatch(pos_, std::max(prevLen, kThreshold - 1), &curDist);
            }
            if (pending && prevLen >= kThreshold && curLen <= prevLen) {
                match(prevLen, prevDist);
                // The match began at pos_ - 1, which is already in the chains, as is pos_. With
                // pos_ = 101 and prevLen = 5 it covers 100 to 104, so 102 to 104 are inserted here
                // and the search resumes at 105.
                const int end = pos_ - 1 + prevLen;
                for (int p = pos_ + 1; p < end; ++p)
                    if (p + 2 < len_)
                        insert(p);
                pos_ = end;
                pending = false;
                prevLen = 0;
                continue;
            }
            if (pending)
                literal(buf_[static_cast<std::size_t>(pos_ - 1)]);
            pending = true;
            prevLen = curLen;
            prevDist = curDist;
            ++pos_;
        }
        if (pending) {
            if (prevLen >= kThreshold)
                match(prevLen, prevDist);
            else
                literal(buf_[static_cast<std::size_t>(pos_ - 1)]);
        }
        if (!tokens_.empty())
            sendBlock();
        // Must come before error() and written() are read, because it pads the last byte and
        // writes what is still buffered.
        bits_.finish();
        r.code = bits_.error();
        r.originalSize = total_;
        r.packedSize = bits_.written();
        r.crc = crc_;
        return r;
    }

private:
    static constexpr int kDictSize = 1 << 13;
    static constexpr int kBufSize = 1 << 18;
    static constexpr int kHashBits = 15;
    static constexpr int kHashSize = 1 << kHashBits;
    static constexpr int kPrevSize = 2 * kDictSize; // links of the last two windows stay valid
    static constexpr int kMaxChain = 128;
    static constexpr int kGoodLen = 32; // search less once a match this long is in hand
    static constexpr int kNiceLen = 128; // stop searching at a match this long
    static constexpr int kMaxLazy = 64; // no lazy check after a match this long
    static constexpr int kTooFar = 4096; // a 3-byte match further back costs more than 3 literals
    // The token count of a block is sent in 16 bits, so this must not exceed 65535.
    static constexpr std::size_t kBlockTokens = 32768;
    // A distance less one is at most 8191, 13 bits wide, which gives the position codes 0 to 13.
    static constexpr int kNP = 14;
    static constexpr int kPBit = 4;

    // Keeps at least kMaxMatch bytes ahead of pos_ unless the source ended.
    bool fill()
    {
        while (!eof_ && len_ - pos_ < kMaxMatch + kThreshold) {
            if (len_ == kBufSize) {
                // The shift is a multiple of kPrevSize, so a position keeps its slot in prev_
                // after the move. With pos_ = 262000, 253808 is rounded down to 245760 and pos_
                // becomes 16240. At least kDictSize bytes remain behind pos_ for matches.
                const int shift = (pos_ - kDictSize) & ~(kPrevSize - 1);
                std::memmove(buf_.data(), buf_.data() + shift, static_cast<std::size_t>(len_ - shift));
                len_ -= shift;
                pos_ -= shift;
                // Positions that drop out of the buffer become -1 and end their chain there; 0
                // remains a valid position.
                for (auto& h : head_)
                    h = h >= shift ? h - shift : -1;
                for (auto& h : prev_)
                    h = h >= shift ? h - shift : -1;
            }
            const qint64 got = in_.read(reinterpret_cast<char*>(buf_.data() + len_), kBufSize - len_);
            if (got < 0)
                return false;
            if (got == 0) {
                eof_ = true;
                break;
            }
            crc_ = crc16(crc_, buf_.data() + len_, static_cast<std::size_t>(got));
            total_ += static_cast<quint64>(got);
            len_ += static_cast<int>(got);
        }
        return true;
    }

    unsigned hash(int p) const
    {
        const auto* b = buf_.data() + p;
        const std::uint32_t v = (std::uint32_t(b[0]) << 16) | (std::uint32_t(b[1]) << 8) | b[2];
        return (v * 2654435761u) >> (32 - kHashBits);
    }
    // Puts p at the front of its chain. Positions must be inserted in rising order, since
    // longestMatch follows links only backwards. A slot is reused 16384 positions later, twice as
    // far as a search reaches, so the links it follows are intact.
    void insert(int p)
    {
        const unsigned h = hash(p);
        prev_[static_cast<std::size_t>(p & (kPrevSize - 1))] = head_[h];
        head_[h] = p;
    }

    // The longest earlier match at pos (after pos was inserted) longer than
    // best, or 0.
    int longestMatch(int pos, int best, int* dist) const
    {
        const int maxLen = std::min(kMaxMatch, len_ - pos);
        if (best >= maxLen)
            return 0;
        const int nice = std::min(kNiceLen, maxLen);
        // A distance of exactly 8192 is allowed, as it is stored less one.
        const int limit = pos - kDictSize;
        int chain = best >= kGoodLen ? kMaxChain / 4 : kMaxChain;
        int found = 0;
        const std::uint8_t* s = buf_.data() + pos;
        int cand = prev_[static_cast<std::size_t>(pos & (kPrevSize - 1))];
        while (cand >= 0 && cand >= limit && chain-- > 0) {
            const std::uint8_t* c = buf_.data() + cand;
            // A longer match must agree at offset best, so this test drops a candidate before the
            // long comparison. best is below maxLen here, which keeps the read within the data.
            if (c[best] == s[best] && c[0] == s[0] && c[1] == s[1]) {
                int l = 2;
                while (l + 8 <= maxLen) {
                    std::uint64_t a, b;
                    std::memcpy(&a, s + l, 8);
                    std::memcpy(&b, c + l, 8);
                    if (a != b) {
                        // In little-endian order the lowest differing bit lies in the first
                        // differing byte: a difference starting at bit 19 means 19 / 8 = 2 equal
                        // bytes.
                        l += std::countr_zero(a ^ b) / 8;
                        break;
                    }
                    l += 8;
                }
                while (l < maxLen && s[l] == c[l])
                    ++l;
                l = std::min(l, maxLen);
                if (l > best && !(l == kThreshold && pos - cand > kTooFar)) {
                    best = l;
                    found = l;
                    *dist = pos - cand;
                    if (l >= nice)
                        break;
                }
            }
            const int next = prev_[static_cast<std::size_t>(cand & (kPrevSize - 1))];
            if (next >= cand)
                break;
            cand = next;
        }
        return found;
    }

    void literal(std::uint8_t b)
    {
        tokens_.push_back(b);
        ++cFreq_[b];
        if (tokens_.size() == kBlockTokens)
            sendBlock();
    }
    // Stores a match as one token and counts both of its codes. Length 10 at distance 21 becomes
    // code 256 + 10 - 3 = 263 with 20 in the upper half.
    void match(int len, int dist)
    {
        const unsigned code = static_cast<unsigned>(256 + len - kThreshold);
        const unsigned j = static_cast<unsigned>(dist - 1);
        tokens_.push_back(code | (j << 16));
        ++cFreq_[code];
        ++pFreq_[positionCode(j)];
        if (tokens_.size() == kBlockTokens)
            sendBlock();
    }
    // The counterpart of the distance step in Decoder::run: 0 gives 0, 1 gives 1, 2 and 3 give 2,
    // and 8191 gives 13.
    static int positionCode(unsigned j) { return j == 0 ? 0 : static_cast<int>(std::bit_width(j)); }

    // Writes the collected tokens as one block: count, code-length tree, literal tree, position
    // tree, then the tokens. The trees depend on the frequencies of the whole block, so nothing
    // can be written earlier. Tokens and frequencies are cleared for the next block.
    void sendBlock()
    {
        bits_.put(16, static_cast<unsigned>(tokens_.size()));
        std::uint8_t cLen[kNC], tLen[kNT], pLen[kNP];
        std::uint16_t cCode[kNC], tCode[kNT], pCode[kNP];
        int cOnly = 0, tOnly = 0, pOnly = 0;
        const int cUsed = huffmanLengths(cFreq_, kNC, cLen, &cOnly);
        if (cUsed >= 2) {
            std::uint32_t tFreq[kNT] = {};
            // The same walk over cLen runs twice, here to count the codes and below to write them,
            // so the tree fits exactly what is sent.
            forEachCLenCode(cLen, [&](int t, int, unsigned) { ++tFreq[t]; });
            if (huffmanLengths(tFreq, kNT, tLen, &tOnly) >= 2) {
                canonicalCodes(tLen, kNT, tCode);
                writePtLen(tLen, kNT, kTBit, 3);
            } else {
                // A single code-length code is in use. The header names it, and tLen is all 0, so
                // writing it takes no bits; its extra bits are still sent.
                std::fill(std::begin(tCode), std::end(tCode), 0);
                bits_.put(kTBit, 0);
                bits_.put(kTBit, static_cast<unsigned>(tOnly));
            }
            canonicalCodes(cLen, kNC, cCode);
            int n = kNC;
            while (n > 0 && cLen[n - 1] == 0)
                --n;
            bits_.put(kCBit, static_cast<unsigned>(n));
            forEachCLenCode(cLen, [&](int t, int extraBits, unsigned extra) {
                bits_.put(tLen[t], tCode[t]);
                if (extraBits)
                    bits_.put(extraBits, extra);
            });
        } else {
            // The whole block uses one literal or length code, which the header names and the
            // tokens then repeat in zero bits. The code-length tree is not needed, but the decoder
            // reads one all the same, so a single-symbol tree is sent.
            std::fill(std::begin(cLen), std::end(cLen), 0);
            std::fill(std::begin(cCode), std::end(cCode), 0);
            bits_.put(kTBit, 0);
            bits_.put(kTBit, 0);
            bits_.put(kCBit, 0);
            bits_.put(kCBit, static_cast<unsigned>(cOnly));
        }
        // Without matches pOnly is 0, and the decoder gets a single-symbol tree that the block
        // makes no use of.
        if (huffmanLengths(pFreq_, kNP, pLen, &pOnly) >= 2) {
            canonicalCodes(pLen, kNP, pCode);
            writePtLen(pLen, kNP, kPBit, -1);
        } else {
            std::fill(std::begin(pLen), std::end(pLen), 0);
            std::fill(std::begin(pCode), std::end(pCode), 0);
            bits_.put(kPBit, 0);
            bits_.put(kPBit, static_cast<unsigned>(pOnly));
        }
        for (const std::uint32_t tok : tokens_) {
            const unsigned c = tok & 0xFFFF;
            bits_.put(cLen[c], cCode[c]);
            if (c >= 256) {
                const unsigned j = tok >> 16;
                const int p = positionCode(j);
                bits_.put(pLen[p], pCode[p]);
                // put keeps the low p - 1 bits and so drops the top one, which p already implies:
                // j = 20 has p = 5 and sends 0100.
                if (p > 1)
                    bits_.put(p - 1, j);
            }
        }
        tokens_.clear();
        std::fill(std::begin(cFreq_), std::end(cFreq_), 0);
        std::fill(std::begin(pFreq_), std::end(pFreq_), 0);
    }

    // The code-length codes that describe the literal/length tree: a length k
    // is code k + 2; runs of zero lengths are code 0 (one), code 1 with 4 bits
    // (3 to 18) or code 2 with 9 bits (20 and more); 19 zeros are 1 + 18.
    template <typename Emit> static void forEachCLenCode(const std::uint8_t* cLen, Emit sink)
    {
        int n = kNC;
        while (n > 0 && cLen[n - 1] == 0)
            --n;
        int i = 0;
        while (i < n) {
            const int k = cLen[i++];
            if (k != 0) {
                sink(k + 2, 0, 0u);
                continue;
            }
            int run = 1;
            while (i < n && cLen[i] == 0) {
                ++i;
                ++run;
            }
            if (run <= 2) {
                for (int r = 0; r < run; ++r)
                    sink(0, 0, 0u);
            } else if (run <= 18) {
                sink(1, 4, static_cast<unsigned>(run - 3));
            } else if (run == 19) {
                sink(0, 0, 0u);
                sink(1, 4, 15u);
            } else {
                sink(2, kCBit, static_cast<unsigned>(run - 20));
            }
        }
    }

    // Lengths of the code-length tree or the position tree: 3 bits for 0..6,
    // longer ones as that many one bits ending in a zero. After the third
    // length of the code-length tree, 2 bits give a run of zeros (0..3).
    void writePtLen(const std::uint8_t* lens, int nn, int nbit, int iSpecial)
    {
        int n = nn;
        while (n > 0 && lens[n - 1] == 0)
            --n;
        bits_.put(nbit, static_cast<unsigned>(n));
        int i = 0;
        while (i < n) {
            const int k = lens[i++];
            if (k <= 6)
                bits_.put(3, static_cast<unsigned>(k));
            else
                bits_.put(k - 3, (1u << (k - 3)) - 2);
            // Up to three zeros from index 3 on are skipped and counted in 2 bits: stopping at i =
            // 5 sends 2. The field is sent even when it is 0, because readPtLen expects it.
            if (i == iSpecial) {
                while (i < 6 && i < nn && lens[i] == 0)
                    ++i;
                bits_.put(2, static_cast<unsigned>((i - 3) & 3));
            }
        }
    }

    QIODevice& in_;
    BitWriter bits_;
    std::vector<std::uint8_t> buf_;
    std::vector<int> head_;
    std::vector<int> prev_;
    int len_ = 0;
    int pos_ = 0;
    bool eof_ = false;
    quint64 total_ = 0;
    std::uint16_t crc_ = 0;
    std::vector<std::uint32_t> tokens_; // literal or length code in the low 16 bits, distance - 1 above
    std::uint32_t cFreq_[kNC] = {};
    std::uint32_t pFreq_[kNP] = {};
};

} // namespace

namespace detail {

// Finds Huffman code lengths of at most 16 bits for the symbols with a nonzero frequency and
// returns how many there are. Frequencies 1, 1, 2, 4 give the lengths 3, 3, 2, 1.
int huffmanLengths(const std::uint32_t* freq, int n, std::uint8_t* lens, int* only)
{
    std::vector<int> syms;
    for (int i = 0; i < n; ++i) {
        lens[i] = 0;
        if (freq[i])
            syms.push_back(i);
    }
    const int m = static_cast<int>(syms.size());
    // Fewer than two symbols need no code: the lengths stay 0 and *only names the symbol, or is 0
    // if there is none. With two or more, *only is left untouched.
    if (m < 2) {
        *only = m == 1 ? syms[0] : 0;
        return m;
    }
    std::stable_sort(syms.begin(), syms.end(), [&](int a, int b) { return freq[a] < freq[b]; });

    // Two-queue construction: leaves sorted by weight, inner nodes are made in
    // order of weight, so each step takes the two lightest heads.
    std::vector<std::uint64_t> weight(static_cast<std::size_t>(2 * m - 1));
    std::vector<int> parent(static_cast<std::size_t>(2 * m - 1), -1);
    for (int i = 0; i < m; ++i)
        weight[static_cast<std::size_t>(i)] = freq[syms[static_cast<std::size_t>(i)]];
    int leaf = 0, inner = m;
    // Takes the lighter of the next leaf and the next finished inner node. On a tie the leaf goes
    // first, which keeps the tree shallow.
    auto take = [&](int made) {
        if (leaf < m
            && (inner >= made
                || weight[static_cast<std::size_t>(leaf)] <= weight[static_cast<std::size_t>(inner)]))
            return leaf++;
        return inner++;
    };
    for (int made = m; made < 2 * m - 1; ++made) {
        const int a = take(made);
        const int b = take(made);
        weight[static_cast<std::size_t>(made)]
            = weight[static_cast<std::size_t>(a)] + weight[static_cast<std::size_t>(b)];
        parent[static_cast<std::size_t>(a)] = parent[static_cast<std::size_t>(b)] = made;
    }
    std::vector<int> depth(static_cast<std::size_t>(2 * m - 1), 0);
    unsigned lenCount[kMaxBits + 1] = {};
    bool overflow = false;
    // A parent has a higher index than its children, so going down from the root at 2 * m - 2
    // finds the parent's depth already set.
    for (int i = 2 * m - 3; i >= 0; --i) {
        depth[static_cast<std::size_t>(i)]
            = depth[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])] + 1;
        if (i < m) {
            const int d = depth[static_cast<std::size_t>(i)];
            overflow |= d > kMaxBits;
            ++lenCount[std::min(d, kMaxBits)];
        }
    }
    if (overflow) {
        // Clamping made the code over-full; each step takes one code off the
        // longest length and splits a shorter one into two, until it fits.
        std::uint32_t space = 0;
        for (int l = 1; l <= kMaxBits; ++l)
            space += lenCount[l] << (kMaxBits - l);
        // Removing a code of length 16 frees one unit of space. Replacing a code of length l by
        // two of length l + 1 takes the same space as before and brings the number of codes back
        // to m.
        while (space != (1u << kMaxBits)) {
            --lenCount[kMaxBits];
            for (int l = kMaxBits - 1; l > 0; --l) {
                if (lenCount[l]) {
                    --lenCount[l];
                    lenCount[l + 1] += 2;
                    break;
                }
            }
            --space;
        }
    }
    // The rarest symbols get the longest codes.
    int k = 0;
    for (int l = kMaxBits; l >= 1; --l)
        for (unsigned c = 0; c < lenCount[l]; ++c)
            lens[syms[static_cast<std::size_t>(k++)]] = static_cast<std::uint8_t>(l);
    return m;
}

} // namespace detail

// Gives the dictionary bits, the number of position codes and the width of their count for a
// method, or nothing for an unknown id. The number of position codes must not exceed kMaxNP, which
// sizes the array in readPtLen.
std::optional<LhMethod> lhMethod(QByteArrayView id)
{
    if (id == "-lh4-")
        return LhMethod { 12, 14, 4 };
    if (id == "-lh5-")
        return kLh5;
    if (id == "-lh6-")
        return LhMethod { 15, 16, 5 };
    if (id == "-lh7-")
        return LhMethod { 16, 17, 5 };
    return std::nullopt;
}

int lhDecode(const LhMethod& method, QIODevice& in, quint64 packedSize, QIODevice& out, quint64 originalSize,
    std::uint16_t* crc)
{
    *crc = 0;
    if (originalSize == 0)
        return Ok;
    // On the heap because the object is large: the reader alone holds a 64 KiB chunk, and each of
    // the three trees has its tables.
    auto decoder = std::make_unique<Decoder>(method, in, packedSize, out);
    return decoder->run(originalSize, crc);
}

// Packs in from its current position to its end. If reading fails, only the code of the result is
// set, and part of the output may already be written.
EncodeResult lh5Encode(QIODevice& in, QIODevice& out)
{
    auto encoder = std::make_unique<Lh5Encoder>(in, out);
    return encoder->run();
}

// Reads errno, so it has to be called right after the failed write, before another call can change
// it.
int writeFailureCode()
{
    return errno == ENOSPC ? DiskFull : CannotWrite;
}

} // namespace tvn::lzh
