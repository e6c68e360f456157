// libFuzzer target for the LZH reader: the input is taken as an archive; every
// entry is listed and unpacked into memory. Not part of the CMake build; run
// by hand with clang (see README.md beside this file).
#include "platform/lzh/LhCodec.h"
#include "platform/lzh/LzhArchive.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

namespace {

// Counts what is written and forgets it.
class NullDevice : public QIODevice {
public:
    NullDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 len) override { return len; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer archive(&bytes);
    archive.open(QIODevice::ReadOnly);
    tvn::lzh::ArchiveReader reader(archive);
    for (int i = 0; i < 64; ++i) {
        tvn::lzh::Entry e;
        if (reader.next(&e) != 0 || reader.atEnd())
            break;
        // Sizes beyond what the input could describe only cost time.
        if (e.originalSize > (1u << 22))
            continue;
        NullDevice out;
        reader.extract(e, out);
    }
    // The same bytes as a raw -lh5- stream.
    if (size > 4) {
        const quint64 original = (static_cast<quint64>(data[0]) << 8 | data[1]) * 16;
        QByteArray rest = bytes.mid(2);
        QBuffer in(&rest);
        in.open(QIODevice::ReadOnly);
        NullDevice out;
        std::uint16_t crc = 0;
        tvn::lzh::lhDecode(tvn::lzh::kLh5, in, static_cast<quint64>(rest.size()), out, original, &crc);
    }
    return 0;
}
