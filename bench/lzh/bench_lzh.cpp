// Packing and unpacking speed of -lh5- on 20 MB: database-like mixed data and
// the bytes of the installed programs (/usr/bin), read into memory first.
#include "bench/BenchMode.h"
#include "platform/lzh/LhCodec.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <random>

namespace {

// Measures the -lh5- codec in both directions on two kinds of input, each at most kSize bytes.
// run() packs its input once before the timing starts, then times either pack() again or
// lhDecode() on that packed copy. The untimed first packing also gives the ratio reported with the
// speed.
const qsizetype kSize = tvn::bench::Scaled<qsizetype>(20 * 1024 * 1024, 256 * 1024);

// The fixed seed makes each call return the same bytes, so the pack and unpack runs work on equal
// data.
QByteArray mixedData()
{
    std::mt19937 rng(1);
    QByteArray out;
    // A step adds at most 399 bytes, so the overshoot past kSize fits in the extra 4096 without a
    // reallocation.
    out.reserve(kSize + 4096);
    while (out.size() < kSize) {
        switch (rng() % 4) {
        case 0:
            out += QStringLiteral("利用者%1 訪問看護ステーション 〒%2 ")
                       .arg(rng() % 1000)
                       .arg(rng() % 10000000)
                       .toUtf8();
            break;
        case 1:
            for (int i = 0, n = static_cast<int>(rng() % 100); i < n; ++i)
                out.append(static_cast<char>(rng()));
            break;
        case 2:
            if (out.size() > 100) {
                // Repeats an earlier stretch. The size check keeps the modulus positive: at 101
                // bytes it is 51, so from is 0 to 50 and at least 51 bytes follow it; mid() cuts a
                // longer request at the end.
                const qsizetype from = static_cast<qsizetype>(rng() % static_cast<unsigned>(out.size() - 50));
                out += out.mid(from, static_cast<qsizetype>(rng() % 400));
            }
            break;
        default:
            out += QByteArray(static_cast<qsizetype>(rng() % 200), '\0');
        }
    }
    out.resize(kSize);
    return out;
}

QByteArray programBytes()
{
    QByteArray out;
    const QStringList names = QDir(QStringLiteral("/usr/bin")).entryList(QDir::Files, QDir::Name);
    for (const QString& n : names) {
        QFile f(QStringLiteral("/usr/bin/") + n);
        // A file that cannot be opened is skipped. Each read is capped at the room left, so the
        // result is never longer than kSize, but shorter when the files run out.
        if (f.open(QIODevice::ReadOnly))
            out += f.read(kSize - out.size());
        if (out.size() >= kSize)
            break;
    }
    return out;
}

QByteArray pack(QByteArray& data)
{
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    QByteArray packed;
    QBuffer out(&packed);
    out.open(QIODevice::WriteOnly);
    tvn::lzh::lh5Encode(in, out);
    return packed;
}

void run(benchmark::State& state, QByteArray data, bool decode)
{
    QByteArray packed = pack(data);
    for (auto _ : state) {
        if (!decode) {
            benchmark::DoNotOptimize(pack(data));
        } else {
            QBuffer in(&packed);
            in.open(QIODevice::ReadOnly);
            QByteArray unpacked;
            unpacked.reserve(data.size());
            QBuffer out(&unpacked);
            out.open(QIODevice::WriteOnly);
            std::uint16_t crc = 0;
            tvn::lzh::lhDecode(tvn::lzh::kLh5, in, static_cast<quint64>(packed.size()), out,
                static_cast<quint64>(data.size()), &crc);
            benchmark::DoNotOptimize(unpacked);
        }
    }
    // Counts unpacked bytes in both directions, so the two speeds compare directly.
    state.SetBytesProcessed(state.iterations() * data.size());
    state.counters["ratio_pct"]
        = 100.0 * static_cast<double>(packed.size()) / static_cast<double>(data.size());
}

} // namespace

// The macro places the argument expression inside the function it registers, so the data is built
// when the benchmark runs, before the timed loop.
BENCHMARK_CAPTURE(run, pack_mixed_20MB, mixedData(), false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tvn::bench::Scaled(3, 1));
BENCHMARK_CAPTURE(run, unpack_mixed_20MB, mixedData(), true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tvn::bench::Scaled(3, 1));
BENCHMARK_CAPTURE(run, pack_programs_20MB, programBytes(), false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tvn::bench::Scaled(3, 1));
BENCHMARK_CAPTURE(run, unpack_programs_20MB, programBytes(), true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(tvn::bench::Scaled(3, 1));
