// Conversion of a month of recorded services into service codes.
// Run by hand: build with -DTVN_BUILD_BENCHMARKS=ON, then bench/bench_svccode.
#include "svccode/SvcCdOfRecord.h"
#include "svccode/modSvcCdConverter.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

using namespace tvn::svccode;

namespace {

constexpr int kRecords = 10000;

// A month of records with the mix a station records: mostly home-visit
// nursing at care levels, some at support levels, some in-home medical
// management; details spread over every panel value, a few additions.
std::vector<SvcRecord> month(int year, int m)
{
    // The fixed seed gives every benchmark the same sequence of draws. Adding, removing or
    // reordering a pick below shifts the draws after it and so changes the records, which makes
    // timings from before and after the edit hard to compare.
    std::mt19937 rng(20150501);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Gives "2" in about the stated percentage of calls and "1" otherwise; flag(5) gives "2" when
    // the draw from 1 to 100 is 5 or less.
    auto flag
        = [&](int percent) { return pick(1, 100) <= percent ? QStringLiteral("2") : QStringLiteral("1"); };
    // All eight are equally likely, so about five records in eight get a level beginning with "2"
    // and three in eight one beginning with "1".
    static const char* const levels[] = { "21", "22", "23", "24", "25", "12", "13", "11" };
    std::vector<SvcRecord> out;
    out.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        SvcRecord r;
        // Days stop at 28 so that the date is valid in whatever month is asked for, February
        // included.
        r.SvcDate = tvn::DateTime::fromDate(QDate(year, m, pick(1, 28)));
        r.NursStat = QString::fromLatin1(levels[pick(0, 7)]);
        r.PvdNo = QStringLiteral("1310000001");
        if (pick(1, 10) == 1) {
            r.SvcType = QStringLiteral("31");
            r.Dtl.set(1, "6").set(2, QString::number(pick(1, 2))).set(3, QString::number(pick(1, 2)));
        } else {
            r.SvcType = QStringLiteral("13");
            r.Dtl.set(1, pick(1, 20) == 1 ? "3" : "1");
            r.Dtl.set(2, QString::number(pick(1, 3)));
            r.Dtl.set(3, QString::number(pick(0, 4)));
            r.Dtl.set(4, QString::number(pick(1, 4)));
            // Four records in five get "1"; the fifth gets 2 to 5 in equal shares.
            r.Dtl.set(10, pick(1, 5) == 1 ? QString::number(pick(2, 5)) : QStringLiteral("1"));
            for (int idx : { 5, 7, 8, 9, 11, 12, 13, 19 })
                r.Dtl.set(idx, flag(5));
            r.Dtl.set(6, pick(1, 10) == 1 ? "2" : "1");
            r.Dtl.set(14, pick(1, 10) == 1 ? "2" : "1");
            r.Dtl.set(15, "1");
            r.Dtl.set(17, pick(1, 4) == 1 ? "2" : "1");
            r.Dtl.set(18, QString::number(pick(1, 3)));
            r.Dtl.set(20, flag(2));
        }
        out.push_back(r);
    }
    return out;
}

void convertMonth(benchmark::State& state, int year, int m, bool reuseResult)
{
    // Built before the timed loop, so that the random draws and string building do not count
    // towards the conversion.
    std::vector<SvcRecord> records = month(year, m);
    // The types as generated, kept apart because the conversion changes the records in place and
    // each iteration has to start from the same input.
    std::vector<QString> storedTypes;
    for (const SvcRecord& r : records)
        storedTypes.push_back(r.SvcType);
    SvcCdResult reused;
    long lines = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            SvcRecord& r = records[i];
            r.SvcType = storedTypes[i]; // the type comes back switched for support levels
            // With reuse, one result object serves all calls and is constructed outside the
            // timing; without it, constructing and destroying a result is part of each record's
            // time.
            if (reuseResult) {
                GetSvcCdOfRecord(r, reused);
                lines += reused.cnt;
            } else {
                SvcCdResult out;
                GetSvcCdOfRecord(r, out);
                lines += out.cnt;
            }
        }
    }
    benchmark::DoNotOptimize(lines);
    // A rate inverted is the time per record: 100 iterations of 10000 records in 2 s are 1,000,000
    // records, shown as 2 us each.
    state.counters["per_record"] = benchmark::Counter(
        double(state.iterations()) * kRecords, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["lines_per_record"] = double(lines) / (double(state.iterations()) * kRecords);
}

void BM_ConvertMonth(benchmark::State& state)
{
    convertMonth(state, 2015, 5, false);
}
void BM_ConvertMonthReusedResult(benchmark::State& state)
{
    convertMonth(state, 2015, 5, true);
}
// The draws do not depend on the year, so these are the records of BM_ConvertMonth with only the
// year of their dates changed.
void BM_ConvertMonthBefore2012(benchmark::State& state)
{
    convertMonth(state, 2011, 5, false);
}

void BM_BuildConverterSet(benchmark::State& state)
{
    // Nothing is paused here: the time covers the release, the building and the first lookup
    // together. Releasing first makes each iteration build anew instead of finding the set of the
    // one before.
    for (auto _ : state) {
        modSvcCdConverter::ReleaseSvcCdConverters();
        modSvcCdConverter::InitSvcCdConverters(3);
        // The tables are read against their header types on first use.
        benchmark::DoNotOptimize(modSvcCdConverter::GetSvcNmByCd(QStringLiteral("131211")));
    }
}

// One iteration converts all 10000 records, so 20 ms here means 2 us a record.
BENCHMARK(BM_ConvertMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertMonthReusedResult)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertMonthBefore2012)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildConverterSet)->Unit(benchmark::kMicrosecond);

} // namespace
