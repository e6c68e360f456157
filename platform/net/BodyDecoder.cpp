#include "platform/net/BodyDecoder.h"

#include <utility>

#define ZLIB_CONST
#include <zlib.h>

namespace tvn::net {

namespace {

constexpr qsizetype kOutputChunk = 64 * 1024;

// RFC 1950's header: method 8 (deflate), a window of at most 32 KiB, and the
// two bytes read as one big-endian number a multiple of 31.
bool isZlibHeader(quint8 cmf, quint8 flg)
{
    return (cmf & 0x0f) == Z_DEFLATED && (cmf >> 4) <= 7 && (cmf * 256u + flg) % 31 == 0;
}

} // namespace

struct BodyDecoder::Stream {
    z_stream z {};
    bool open = false;
    ~Stream()
    {
        if (open)
            inflateEnd(&z);
    }
};

BodyDecoder::BodyDecoder(const QByteArray& contentEncoding, qint64 maxBytes)
    : name_(QString::fromLatin1(contentEncoding.trimmed()))
    , maxBytes_(maxBytes)
{
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity")
        kind_ = Kind::Identity;
    else if (encoding == "gzip" || encoding == "x-gzip")
        kind_ = Kind::Gzip;
    else if (encoding == "deflate")
        kind_ = Kind::Deflate;
    else
        kind_ = Kind::Unknown;
}

BodyDecoder::~BodyDecoder() = default;

bool BodyDecoder::feed(const QByteArray& chunk, const std::function<bool(const QByteArray&)>& sink)
{
    if (stop_ != Stop::None)
        return false;
    if (kind_ == Kind::Identity)
        return chunk.isEmpty() || hand(chunk, sink);
    if (kind_ == Kind::Unknown || chunk.isEmpty())
        return true;
    // Bytes after the end of the stream: the body is not what the stream's
    // check value vouched for.
    if (ended_)
        return damage();
    QByteArray input = chunk;
    if (!stream_) {
        int windowBits = 16 + MAX_WBITS; // gzip, its CRC-32 and length checked by zlib
        if (kind_ == Kind::Deflate) {
            // HTTP's deflate is the zlib format, but many servers send raw
            // deflate; the first two bytes tell them apart.
            head_ += chunk;
            if (head_.size() < 2)
                return true;
            input = std::exchange(head_, {});
            windowBits = isZlibHeader(quint8(input[0]), quint8(input[1])) ? MAX_WBITS : -MAX_WBITS;
        }
        stream_ = std::make_unique<Stream>();
        if (inflateInit2(&stream_->z, windowBits) != Z_OK)
            return damage();
        stream_->open = true;
    }
    return inflate(input, sink);
}

bool BodyDecoder::inflate(const QByteArray& input, const std::function<bool(const QByteArray&)>& sink)
{
    z_stream& z = stream_->z;
    z.next_in = reinterpret_cast<const Bytef*>(input.constData());
    z.avail_in = static_cast<uInt>(input.size());
    QByteArray out(kOutputChunk, Qt::Uninitialized);
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        const int rc = ::inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return damage(); // bad data or check value, or a preset dictionary
        const qsizetype produced = out.size() - z.avail_out;
        if (produced > 0 && !hand(out.left(produced), sink))
            return false;
        if (rc == Z_STREAM_END) {
            ended_ = true;
            return z.avail_in > 0 ? damage() : true;
        }
        // All input taken and room left: the stream waits for more. zlib
        // answers Z_BUF_ERROR only when it can make no progress at all.
        if ((z.avail_in == 0 && z.avail_out > 0) || rc == Z_BUF_ERROR)
            return true;
    }
}

bool BodyDecoder::damage()
{
    stop_ = Stop::Damaged;
    return false;
}

bool BodyDecoder::hand(const QByteArray& piece, const std::function<bool(const QByteArray&)>& sink)
{
    if (piece.size() > maxBytes_ - decoded_) {
        stop_ = Stop::TooLarge;
        return false;
    }
    decoded_ += piece.size();
    // The ratio of what came out so far to the compressed bytes zlib has
    // consumed to make it.
    if (kind_ != Kind::Identity && decoded_ > kBombFloor && decoded_ > kBombRatio * taken()) {
        stop_ = Stop::Bomb;
        return false;
    }
    if (!sink(piece)) {
        stop_ = Stop::SinkRefused;
        return false;
    }
    return true;
}

qint64 BodyDecoder::taken() const
{
    if (kind_ == Kind::Identity)
        return decoded_;
    return stream_ ? qint64(stream_->z.total_in) : qint64(head_.size());
}

bool BodyDecoder::whole() const
{
    switch (kind_) {
    case Kind::Identity:
        return true;
    case Kind::Unknown:
        return false;
    case Kind::Gzip:
    case Kind::Deflate:
        break;
    }
    return ended_ && stop_ != Stop::Damaged;
}

} // namespace tvn::net
