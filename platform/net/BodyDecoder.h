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
class BodyDecoder {
public:
    // contentEncoding: the header's value as the server sent it.
    explicit BodyDecoder(const QByteArray& contentEncoding);
    ~BodyDecoder();
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // False for an encoding this decoder does not know; name() tells it.
    bool understood() const { return kind_ != Kind::Unknown; }
    // The encoding as the server named it ("" for none).
    const QString& name() const { return name_; }

    // Decodes the next chunk of the body as sent and hands what it yields to
    // sink. False only when sink refused; damaged data are remembered (see
    // whole()) and what follows them is dropped.
    bool feed(const QByteArray& chunk, const std::function<bool(const QByteArray&)>& sink);

    // True when everything fed made one whole body: always for an unencoded
    // body; for an encoded one the stream ended, its check value (CRC-32 and
    // length of gzip, Adler-32 of zlib) was right and no byte followed it.
    bool whole() const;

private:
    enum class Kind { Identity, Gzip, Deflate, Unknown };
    struct Stream;
    bool inflate(const QByteArray& input, const std::function<bool(const QByteArray&)>& sink);

    Kind kind_ = Kind::Identity;
    QString name_;
    std::unique_ptr<Stream> stream_; // made at the first bytes of an encoded body
    QByteArray head_; // the first byte of a deflate body, until its second tells the format
    bool ended_ = false;
    bool damaged_ = false;
};

} // namespace tvn::net
