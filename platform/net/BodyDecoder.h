#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace tvn::net {

// Turns a body as the server sent it into the bytes it stands for, chunk by
// chunk, after its Content-Encoding: none or "identity" hands the chunks on
// unchanged; "gzip" (also "x-gzip") and "deflate" (the zlib format, or raw
// deflate when the body does not begin with a zlib header) are inflated as
// they arrive, so a large body is never held whole. Any other encoding is
// not understood: nothing is handed on.
//
// What it hands on has a ceiling: the body's decoded bytes may not pass
// maxBytes, and a compressed body that passes kBombFloor decoded bytes at
// more than kBombRatio times the bytes it took is a bomb. Either ends the
// feeding at once, before the bytes past the limit reach the sink; so does a
// damaged stream, since nothing after the damage can make the body whole.
class BodyDecoder {
public:
    static constexpr qint64 kBombFloor = 10 * 1024 * 1024;
    static constexpr qint64 kBombRatio = 40;

    // Why feed() stopped.
    enum class Stop {
        None,
        SinkRefused,
        TooLarge, // past maxBytes
        Bomb, // past kBombFloor at more than kBombRatio to one
        Damaged, // bad compressed data, a wrong check value or bytes after the stream's end
    };

    // contentEncoding: the header's value as the server sent it; maxBytes:
    // the most the decoded body may hold.
    BodyDecoder(const QByteArray& contentEncoding, qint64 maxBytes);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // False for an encoding this decoder does not know; name() tells it.
    bool understood() const { return kind_ != Kind::Unknown; }
    // The encoding as the server named it ("" for none).
    const QString& name() const { return name_; }

    // Decodes the next chunk of the body as sent and hands what it yields to
    // sink. False when it stopped (stop() tells why), and every later call
    // then does nothing.
    bool feed(const QByteArray& chunk, const std::function<bool(const QByteArray&)>& sink);
    Stop stop() const { return stop_; }
    qint64 maxBytes() const { return maxBytes_; }
    // The bytes handed to the sink so far, and those of the body as sent
    // that the decoder took to make them.
    qint64 decoded() const { return decoded_; }
    qint64 taken() const;

    // True when everything fed made one whole body: always for an unencoded
    // body; for an encoded one the stream ended, its check value (CRC-32 and
    // length of gzip, Adler-32 of zlib) was right and no byte followed it.
    bool whole() const;

private:
    enum class Kind { Identity, Gzip, Deflate, Unknown };
    struct Stream;
    bool inflate(const QByteArray& input, const std::function<bool(const QByteArray&)>& sink);
    // Marks the stream damaged and stops; answers false.
    bool damage();
    // Hands one piece to sink within the limits; false when it stopped.
    bool hand(const QByteArray& piece, const std::function<bool(const QByteArray&)>& sink);

    Kind kind_ = Kind::Identity;
    QString name_;
    std::unique_ptr<Stream> stream_; // made at the first bytes of an encoded body
    QByteArray head_; // the first byte of a deflate body, until its second tells the format
    qint64 maxBytes_;
    qint64 decoded_ = 0;
    Stop stop_ = Stop::None;
    bool ended_ = false;
};

} // namespace tvn::net
