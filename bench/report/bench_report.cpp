// Layout and PDF output of a long list: 200 pages of 40 lines, eight fields
// a line (era dates, times, amounts, names) and a rule drawn under every line.

#include "bench/BenchMode.h"
#include "platform/report/Pdf.h"
#include "platform/report/Report.h"

#include <QDir>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace tvn::report;

namespace {

// Times the layout of a tabular report and its output to PDF, and reports peak memory and file
// size beside the times. LongList is the report in every benchmark; its rows come either from
// records(), which builds them all beforehand, or from GeneratedRecords, which works out each
// field from the current position. One benchmark times layout alone, one times writing pages laid
// out before the loop, and PrintToPdf times both together.
constexpr int kPages = 200;
// The layout has to put exactly this many rows on a page: 200 * 40 = 8000 records make kPages
// pages only then, and BM_Layout200Pages reports an error otherwise. A change to a section height
// or margin below can break that.
constexpr int kRowsPerPage = 40;

// Rows are counted as they print and their rules are drawn together in pageEnd(). The handlers
// capture this, so a report has to stay where it was constructed.
class LongList : public Report {
public:
    LongList()
    {
        pageSettings() = PageSettings { 720, 720, 720, 720 };
        const Font title { QStringLiteral("ＭＳ Ｐゴシック"), 16, true };
        const Font body { QStringLiteral("ＭＳ 明朝"), 9 };
        Section* ph = addPageHeader(1000);
        ph->addLabel("lblTitle", QStringLiteral("訪問実績一覧"), { 0, 0, 10000, 500 }, title);
        Label* page = ph->addLabel("lblPage", {}, { 8000, 600, 2000, 300 }, body);
        // The label is created empty because its text depends on the page; it is filled each time
        // the header is formatted.
        ph->onFormat = [this, page] { page->text = QStringLiteral("%1 ページ").arg(pageNumber()); };
        Section* d = addDetail(350);
        struct Col {
            const char* field;
            double x, w;
            const char* format;
        } cols[] = { { "pat_cd", 0, 900, "" }, { "pat_nm", 900, 1800, "" },
            { "svc_date", 2700, 1900, "gggee年mm月dd日" }, { "s_time", 4600, 700, "hh:mm" },
            { "e_time", 5300, 700, "hh:mm" }, { "svc_nm", 6000, 2200, "" }, { "units", 8200, 800, "#,##0" },
            { "amount", 9000, 1200, "#,##0" } };
        for (const Col& c : cols) {
            // Each box is inset by 40 on both sides of its column: svc_date, at 2700 and 1900
            // wide, gets a box from 2740 to 4560, leaving 80 before the s_time box at 4640.
            TextBox* t = d->addTextBox(c.field, c.field, { c.x + 40, 40, c.w - 80, 270 }, body);
            t->outputFormat = QString::fromUtf8(c.format);
        }
        d->onAfterPrint = [this] {
            canvas().lineStyle = LineStyle::Dash;
            ++lines_;
        };
        addPageFooter(300);
    }

protected:
    // Without this reset the count would run on from the page before, and pageEnd() would draw
    // rules below the last row.
    void pageStart() override { lines_ = 0; }
    void pageEnd() override
    {
        // 1720 is the top margin of 720 plus the header of 1000, and 350 is the row height, so row
        // 1 has its rule at 2070 and row 40 at 15720. The width of 10200 is the right edge of the
        // last column, 9000 + 1200. These numbers must follow the constructor's.
        for (int i = 1; i <= lines_; ++i)
            canvas().drawLine(720, 1720 + i * 350, 720 + 10200, 1720 + i * 350);
    }

private:
    int lines_ = 0;
};

std::shared_ptr<MemoryRecordSource> records(int pages = kPages)
{
    auto src = std::make_shared<MemoryRecordSource>(
        QStringList { "pat_cd", "pat_nm", "svc_date", "s_time", "e_time", "svc_nm", "units", "amount" });
    const QStringList names = { "佐藤 月子", "鈴木 日出男", "高橋 見奈", "田中 方子", "伊藤 立夫" };
    const QStringList services = { "訪看Ⅰ２", "訪看Ⅰ３・夜", "緊急時訪問看護加算", "特別管理加算Ⅱ" };
    for (int i = 0; i < pages * kRowsPerPage; ++i) {
        // The values follow the order of the field names above. Dates run from 2019-04-01 to
        // 2019-05-30, so they fall on both sides of the era change on 1 May.
        // GeneratedRecords::value() repeats these formulas, and the two must stay alike for both
        // sources to give the same rows.
        src->addRecord({ QStringLiteral("P%1").arg(1000 + i % 500), names[i % names.size()],
            tvn::DateTime::fromDate(QDate(2019, 4, 1)).addDays(i % 60),
            tvn::DateTime::fromTime(QTime(9 + i % 8, 15)), tvn::DateTime::fromTime(QTime(10 + i % 8, 15)),
            services[i % services.size()], 400 + i % 300, tvn::Currency::fromInt((400 + i % 300) * 1021LL) });
    }
    return src;
}

// The same records made one at a time as they are read, like a database
// cursor: the print's memory is measured without its input held in memory.
class GeneratedRecords : public RecordSource {
public:
    explicit GeneratedRecords(int count)
        : count_(count)
    {
    }
    void moveFirst() override { pos_ = 0; }
    void moveNext() override
    {
        if (pos_ < count_)
            ++pos_;
    }
    bool eof() const override { return pos_ >= count_; }
    QStringList fieldNames() const override
    {
        return { "pat_cd", "pat_nm", "svc_date", "s_time", "e_time", "svc_nm", "units", "amount" };
    }
    // Depends on pos_ alone, so fields can be read in any order and more than once. Names match in
    // any letter case, and an unknown one gives a default Value.
    tvn::Value value(const QString& field) const override
    {
        // Static, so that the lists are built once and not on every call.
        static const QStringList names
            = { "佐藤 月子", "鈴木 日出男", "高橋 見奈", "田中 方子", "伊藤 立夫" };
        static const QStringList services
            = { "訪看Ⅰ２", "訪看Ⅰ３・夜", "緊急時訪問看護加算", "特別管理加算Ⅱ" };
        const int i = pos_;
        const QString f = field.toLower();
        if (f == u"pat_cd")
            return QStringLiteral("P%1").arg(1000 + i % 500);
        if (f == u"pat_nm")
            return names[i % names.size()];
        if (f == u"svc_date")
            return tvn::DateTime::fromDate(QDate(2019, 4, 1)).addDays(i % 60);
        if (f == u"s_time")
            return tvn::DateTime::fromTime(QTime(9 + i % 8, 15));
        if (f == u"e_time")
            return tvn::DateTime::fromTime(QTime(10 + i % 8, 15));
        if (f == u"svc_nm")
            return services[i % services.size()];
        if (f == u"units")
            return 400 + i % 300;
        if (f == u"amount")
            return tvn::Currency::fromInt((400 + i % 300) * 1021LL);
        return {};
    }

private:
    int count_;
    int pos_ = 0;
};

long peakRssMb()
{
    // ru_maxrss is in kilobytes on Linux, and the division drops the fraction of a megabyte. It is
    // a high-water mark that never falls, so a benchmark run after a hungrier one in the same
    // process shows the earlier peak.
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

void BM_Layout200Pages(benchmark::State& state)
{
    auto src = records();
    for (auto _ : state) {
        // Constructed inside the loop, so building and destroying the report count in the time,
        // while making the records does not.
        LongList report;
        report.setRecordSource(src);
        report.run();
        if (report.pages().count() != kPages)
            state.SkipWithError("unexpected page count");
        benchmark::DoNotOptimize(report.pages().count());
    }
    state.counters["peak_rss_MB"] = double(peakRssMb());
}
BENCHMARK(BM_Layout200Pages)->Unit(benchmark::kMillisecond)->MinTime(tvn::bench::MinTime(3));

void BM_WritePdf200Pages(benchmark::State& state)
{
    LongList report;
    report.setRecordSource(records());
    report.run();
    const QString path = QDir::temp().filePath(QStringLiteral("tvn_bench_report.pdf"));
    for (auto _ : state) {
        QString error;
        if (!writePdf(report.pages(), path, QStringLiteral("bench"), &error))
            state.SkipWithError(error.toStdString().c_str());
    }
    // Read after the loop, so this is the size of the last file written, and it has to come before
    // the remove.
    state.counters["pdf_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
    state.counters["peak_rss_MB"] = double(peakRssMb());
    QFile::remove(path);
}
BENCHMARK(BM_WritePdf200Pages)->Unit(benchmark::kMillisecond)->MinTime(tvn::bench::MinTime(5));

// A print of state.range(0) pages to PDF, either as a print that is not
// shown in a preview (laid out and written page by page) or laid out whole
// first, as the preview keeps it, and then written. Its peak memory is read
// in a process of its own for each page count, e.g.
//   bench_report --benchmark_filter='BM_PrintToPdfPageByPage/800'
void PrintToPdf(benchmark::State& state, bool wholeFirst)
{
    const int pages = int(state.range(0));
    auto src = std::make_shared<GeneratedRecords>(pages * kRowsPerPage);
    const QString path = QDir::temp().filePath(QStringLiteral("tvn_bench_print.pdf"));
    for (auto _ : state) {
        LongList report;
        report.setRecordSource(src);
        QString error;
        bool written;
        if (wholeFirst) {
            report.run();
            written = writePdf(report.pages(), path, QStringLiteral("bench"), &error);
        } else {
            // This overload takes the report itself, which has not been run here; the other branch
            // passes pages already laid out.
            written = writePdf(report, path, QStringLiteral("bench"), &error);
        }
        if (!written)
            state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["pdf_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
    state.counters["peak_rss_MB"] = double(peakRssMb());
    QFile::remove(path);
}
BENCHMARK_CAPTURE(PrintToPdf, PageByPage, false)
    ->Name("BM_PrintToPdfPageByPage")
    ->Arg(tvn::bench::Scaled(50, 2))
    ->Arg(tvn::bench::Scaled(200, 5))
    ->Arg(tvn::bench::Scaled(800, 10))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(PrintToPdf, LaidOutWhole, true)
    ->Name("BM_PrintToPdfLaidOutWhole")
    ->Arg(tvn::bench::Scaled(50, 2))
    ->Arg(tvn::bench::Scaled(200, 5))
    ->Arg(tvn::bench::Scaled(800, 10))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this has to come
    // first; offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    setInstalledPrintersForTests(QStringList { QStringLiteral("bench") });
    return tvn::bench::RunBenchmarks(argc, argv);
}
