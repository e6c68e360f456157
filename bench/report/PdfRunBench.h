#pragma once

// A print run to PDF measured as the user runs it, against bare QPainter on
// QPdfWriter drawing the same pages, in one run.
//
// The driver (the program started without --child) fills a database of n
// patients in a folder on disk, lays the run out once into a draw list (every
// painter call of every page, resolved to Qt's terms: fonts, pens, brushes,
// rectangles and texts) and then starts, for each sample, a fresh process of
// its own program:
//   product  the run the user starts: the pages laid out from the database
//            and written by PdfPageWriter, finish() included (text-map mend,
//            sync, rename);
//   bare     a QPdfWriter on a file beside it, a QPainter replaying the draw
//            list: the same pages drawn with nothing else;
//   design   the run into a sink that drops each page: the layout's share.
// Samples alternate product, bare, design, product, ... so that the load of
// the machine falls on all alike. Each child times its own work (wall and
// CPU, after the application has started) and gives its peak resident
// memory (VmHWM); the driver takes the whole child's wall and CPU. Medians are shown, and
// the ratio of the product's pages per second to the bare drawing's.
// --check draws one PDF with each and compares every page rendered by
// pdftoppm, so the bare figure is known to draw the same pages.
//
// Options: --patients 300,1200  --pairs 5  --dir <folder on disk>  --check
// Pin the driver to one core (taskset -c N); its children inherit it.

#include "bench/BenchMode.h"
#include "bench/ChildRun.h"
#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "platform/report/Font.h"
#include "platform/report/Page.h"
#include "platform/report/Pdf.h"
#include "platform/report/Printer.h"
#include "platform/report/Units.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tvn::bench {

struct PdfRunBench {
    QString name; // of the output file and in the table
    QString title; // of the PDF
    // Fills the database at db::DbFilePath (new and empty) with n patients and
    // whatever the run reads before it prints.
    std::function<void(int patients)> fill;
    // The run the user starts, its pages into sink; the number of documents
    // printed, or <= 0 with the fault.
    std::function<int(report::PageSink& sink, int patients, QString* fault)> run;
};

namespace pdfbench {

// ------------------------------------------------------------ draw list

enum Op : quint8 { PageOp = 1, FontOp, TextOp, LineOp, ShapeOp, ImageOp, EndOp };

// The draw list is raw native bytes, read back through one buffer, so that
// the bare drawing spends next to nothing on reading it.
struct RawPen {
    double width;
    quint8 style, cap;
    quint64 rgba;
};

inline RawPen penOf(double weight, report::LineStyle style, const QColor& color)
{
    RawPen pen {};
    pen.width = std::max(0.0, weight) * report::kTwipsPerLineWeight;
    pen.style = quint8(style); // the line styles are numbered as Qt's pen styles
    pen.cap = style == report::LineStyle::Solid ? 1 : 0;
    pen.rgba = quint64(color.rgba64());
    return pen;
}

inline QPen qPenOf(const RawPen& raw)
{
    QPen pen(QColor::fromRgba64(QRgba64::fromRgba64(raw.rgba)));
    pen.setStyle(Qt::PenStyle(raw.style));
    pen.setWidthF(raw.width);
    pen.setCapStyle(raw.cap ? Qt::SquareCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// Writes each page as it comes: its paper, then every painter call.
class DrawListWriter : public report::PageSink {
public:
    explicit DrawListWriter(const QString& path)
        : file_(path)
    {
        file_.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
    ~DrawListWriter() override
    {
        put(quint8(EndOp));
        file_.close();
    }
    int pages() const { return pages_; }

    void addPage(report::Page&& page) override
    {
        ++pages_;
        const QSizeF pt = page.size() / report::kTwipsPerPoint;
        const QSizeF portrait = pt.width() > pt.height() ? pt.transposed() : pt;
        put(quint8(PageOp));
        put(portrait.width());
        put(portrait.height());
        put(quint8(page.isLandscape()));
        report::Font current;
        bool fontSet = false;
        for (const report::PageItem& item : page.items()) {
            if (const auto* t = std::get_if<report::TextItem>(&item)) {
                if (t->text.isEmpty())
                    continue;
                if (!fontSet || !(t->font == current)) {
                    put(quint8(FontOp));
                    putText(report::mapFontFamily(t->font.name));
                    put(qint32(std::max(1, qRound(t->font.size * report::kTwipsPerPoint))));
                    put(quint8(t->font.bold | t->font.italic << 1 | t->font.underline << 2
                        | t->font.strikeout << 3));
                    current = t->font;
                    fontSet = true;
                }
                put(quint8(TextOp));
                putRect(t->rect);
                put(qint32(report::textFlags(t->alignment, t->wordWrap)));
                put(quint64(t->color.rgba64()));
                putText(t->text);
            } else if (const auto* l = std::get_if<report::LineItem>(&item)) {
                if (l->style == report::LineStyle::None)
                    continue;
                put(quint8(LineOp));
                put(l->line.x1());
                put(l->line.y1());
                put(l->line.x2());
                put(l->line.y2());
                put(penOf(l->weight, l->style, l->color));
            } else if (const auto* s = std::get_if<report::ShapeItem>(&item)) {
                put(quint8(ShapeOp));
                put(quint8(s->kind));
                putRect(s->rect);
                put(s->radius);
                put(penOf(s->weight, s->style, s->color));
                put(quint8(s->fill.has_value()));
                put(quint64(s->fill ? s->fill->rgba64() : QRgba64()));
            } else if (const auto* i = std::get_if<report::ImageItem>(&item)) {
                QByteArray bytes;
                QDataStream image(&bytes, QIODevice::WriteOnly);
                image << i->image;
                put(quint8(ImageOp));
                putRect(i->rect);
                put(qint32(bytes.size()));
                file_.write(bytes);
            }
        }
    }

private:
    template <typename T> void put(const T& v) { file_.write(reinterpret_cast<const char*>(&v), sizeof v); }
    void putRect(const QRectF& r)
    {
        put(r.x());
        put(r.y());
        put(r.width());
        put(r.height());
    }
    void putText(const QString& t)
    {
        put(qint32(t.size()));
        file_.write(reinterpret_cast<const char*>(t.constData()), t.size() * qsizetype(sizeof(QChar)));
    }
    QFile file_;
    int pages_ = 0;
};

// Reads a draw list through one buffer.
class DrawListReader {
public:
    explicit DrawListReader(const QString& path)
        : file_(path)
    {
        ok_ = file_.open(QIODevice::ReadOnly);
    }
    bool ok() const { return ok_; }
    bool get(void* to, qint64 n)
    {
        char* out = static_cast<char*>(to);
        while (n > 0) {
            if (at_ == buffer_.size()) {
                buffer_ = file_.read(1 << 16);
                at_ = 0;
                if (buffer_.isEmpty())
                    return ok_ = false;
            }
            const qint64 k = std::min<qint64>(n, buffer_.size() - at_);
            memcpy(out, buffer_.constData() + at_, size_t(k));
            at_ += k;
            out += k;
            n -= k;
        }
        return true;
    }
    template <typename T> T take()
    {
        T v {};
        get(&v, sizeof v);
        return v;
    }
    QRectF rect()
    {
        double r[4];
        get(r, sizeof r);
        return QRectF(r[0], r[1], r[2], r[3]);
    }
    QString text()
    {
        const qint32 n = take<qint32>();
        QString t(n, Qt::Uninitialized);
        get(t.data(), n * qint64(sizeof(QChar)));
        return t;
    }

private:
    QFile file_;
    QByteArray buffer_;
    qsizetype at_ = 0;
    bool ok_ = false;
};

// The bare drawing: reads the draw list and replays it with QPainter on
// a QPdfWriter writing to path. The number of pages, or -1.
inline int drawBare(const QString& list, const QString& path, const QString& title)
{
    DrawListReader in(list);
    if (!in.ok())
        return -1;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    QPdfWriter writer(&out);
    writer.setResolution(int(report::kTwipsPerInch));
    writer.setCreator(QStringLiteral("Tavenna"));
    writer.setTitle(title);
    QPainter painter;
    int pages = 0;
    bool open = false;
    for (;;) {
        const auto op = in.take<quint8>();
        if (op == EndOp || !in.ok())
            break;
        if (op == PageOp) {
            const double w = in.take<double>();
            const double h = in.take<double>();
            const bool landscape = in.take<quint8>();
            const QPageLayout layout(QPageSize(QSizeF(w, h), QPageSize::Point),
                landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
            if (open)
                painter.restore();
            writer.setPageLayout(layout);
            if (pages == 0)
                painter.begin(&writer);
            else
                writer.newPage();
            painter.save();
            open = true;
            ++pages;
        } else if (op == FontOp) {
            QFont f;
            f.setFamilies({ in.text() });
            f.setPixelSize(in.take<qint32>());
            const auto style = in.take<quint8>();
            f.setBold(style & 1);
            f.setItalic(style & 2);
            f.setUnderline(style & 4);
            f.setStrikeOut(style & 8);
            f.setKerning(false);
            f.setHintingPreference(QFont::PreferNoHinting);
            painter.setFont(f);
        } else if (op == TextOp) {
            const QRectF rect = in.rect();
            const auto flags = in.take<qint32>();
            painter.setPen(QColor::fromRgba64(QRgba64::fromRgba64(in.take<quint64>())));
            painter.drawText(rect, flags, in.text());
        } else if (op == LineOp) {
            double l[4];
            in.get(l, sizeof l);
            painter.setPen(qPenOf(in.take<RawPen>()));
            painter.drawLine(QLineF(l[0], l[1], l[2], l[3]));
        } else if (op == ShapeOp) {
            const auto kind = in.take<quint8>();
            const QRectF rect = in.rect();
            const auto radius = in.take<double>();
            painter.setPen(qPenOf(in.take<RawPen>()));
            const bool filled = in.take<quint8>();
            const auto fill = in.take<quint64>();
            painter.setBrush(
                filled ? QBrush(QColor::fromRgba64(QRgba64::fromRgba64(fill))) : QBrush(Qt::NoBrush));
            if (kind == quint8(report::ShapeKind::Rectangle))
                painter.drawRect(rect);
            else if (kind == quint8(report::ShapeKind::RoundRect))
                painter.drawRoundedRect(rect, radius, radius);
            else
                painter.drawEllipse(rect);
            painter.setBrush(Qt::NoBrush);
        } else if (op == ImageOp) {
            const QRectF rect = in.rect();
            QByteArray bytes(in.take<qint32>(), Qt::Uninitialized);
            in.get(bytes.data(), bytes.size());
            QImage image;
            QDataStream stream(bytes);
            stream >> image;
            painter.drawImage(rect, image);
        }
    }
    if (open)
        painter.restore();
    if (pages > 0)
        painter.end();
    out.close();
    return pages;
}

class DropPages : public report::PageSink {
public:
    void addPage(report::Page&&) override { ++pages; }
    int pages = 0;
};

// ------------------------------------------------------------ children

inline double cpuSeconds(const rusage& u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The peak resident memory of this program since it started (VmHWM): the
// ru_maxrss that wait4() gives counts the parent's peak before the exec too.
inline double peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble();
    return 0;
}

// argv: --child kind patients database list output
inline int childMain(int argc, char** argv, const PdfRunBench& bench)
{
    if (argc < 7)
        return 2;
    const QString kind = QString::fromLocal8Bit(argv[2]);
    const int patients = atoi(argv[3]);
    db::DbFilePath = QString::fromLocal8Bit(argv[4]);
    const QString list = QString::fromLocal8Bit(argv[5]);
    const QString output = QString::fromLocal8Bit(argv[6]);
    rusage u0 {}, u1 {};
    getrusage(RUSAGE_SELF, &u0);
    QElapsedTimer wall;
    wall.start();
    int pages = -1;
    QString fault;
    if (kind == QLatin1String("product")) {
        report::PdfPageWriter writer(output, bench.title);
        if (bench.run(writer, patients, &fault) > 0 && writer.finish(&fault))
            pages = writer.pageCount();
    } else if (kind == QLatin1String("bare")) {
        pages = drawBare(list, output, bench.title);
    } else if (kind == QLatin1String("design")) {
        DropPages sink;
        if (bench.run(sink, patients, &fault) > 0)
            pages = sink.pages;
    }
    const qint64 ns = wall.nsecsElapsed();
    getrusage(RUSAGE_SELF, &u1);
    if (pages <= 0) {
        fprintf(stderr, "%s: %s\n", argv[2], qPrintable(fault));
        return 1;
    }
    printf(
        "%d %.6f %.6f %.1f\n", pages, double(ns) / 1e9, cpuSeconds(u1) - cpuSeconds(u0), peakKb() / 1024.0);
    return 0;
}

struct Sample {
    int pages = 0;
    double wall = 0, cpu = 0; // the child's own work
    double processWall = 0, processCpu = 0; // the whole child
    double peakMb = 0;
};

inline bool spawnChild(const QStringList& args, Sample& out)
{
    std::vector<std::string> argv;
    for (const QString& a : args)
        argv.push_back(QFile::encodeName(a).toStdString());
    const ChildRun r
        = RunChild(QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString(), argv);
    out.processWall = r.wallMs / 1e3;
    out.processCpu = r.cpuMs / 1e3;
    // The peak is the child's own (VmHWM), from its report: wait4's counts
    // the driver's memory the child started with too.
    return r.ok && sscanf(r.out.c_str(), "%d %lf %lf %lf", &out.pages, &out.wall, &out.cpu, &out.peakMb) == 4;
}

struct Figures {
    int pages = 0;
    double wall = 0, cpu = 0, processWall = 0, processCpu = 0, peakMb = 0;
};

inline Figures medianOf(const std::vector<Sample>& s)
{
    Figures f;
    std::vector<double> w, c, pw, pc, m;
    for (const Sample& x : s) {
        f.pages = x.pages;
        w.push_back(x.wall);
        c.push_back(x.cpu);
        pw.push_back(x.processWall);
        pc.push_back(x.processCpu);
        m.push_back(x.peakMb);
    }
    f.wall = Median(w);
    f.cpu = Median(c);
    f.processWall = Median(pw);
    f.processCpu = Median(pc);
    f.peakMb = Median(m);
    return f;
}

// The md5 of every page of a PDF drawn by pdftoppm at 30 dpi.
inline QStringList pageImages(const QString& pdf, const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QProcess::execute(
        QStringLiteral("pdftoppm"), { QStringLiteral("-r"), QStringLiteral("30"), pdf, folder + "/p" });
    QStringList out;
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::ReadOnly);
        out << QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex());
    }
    return out;
}

} // namespace pdfbench

// The main() of a print benchmark: the driver, or a child when the first
// argument is --child.
inline int RunPdfBench(int argc, char** argv, const PdfRunBench& bench)
{
    using namespace pdfbench;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    report::setInstalledPrintersForTests(QStringList { QStringLiteral("bench") });
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return childMain(argc, argv, bench);

    QList<int> counts { 300, 1200 };
    int pairs = 5;
    bool check = false;
    QString base;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--patients" && i + 1 < argc) {
            counts.clear();
            for (const QByteArray& n : QByteArray(argv[++i]).split(','))
                counts << n.toInt();
        } else if (a == "--pairs" && i + 1 < argc) {
            pairs = atoi(argv[++i]);
        } else if (a == "--dir" && i + 1 < argc) {
            base = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--check") {
            check = true;
        }
    }
    QTemporaryDir temp(base.isEmpty() ? QDir::tempPath() + "/pdfbench-XXXXXX" : base + "/pdfbench-XXXXXX");
    struct Row {
        int patients;
        Figures product, bare, design;
    };
    std::vector<Row> rows;
    for (const int n : counts) {
        const QString dir = temp.filePath(QString::number(n));
        QDir().mkpath(dir);
        const QString database = dir + "/data.tvn";
        const QString list = dir + "/pages.draw";
        db::DbFilePath = database;
        db::createNewDatabase(database);
        bench.fill(n);
        {
            DrawListWriter recorder(list);
            QString fault;
            if (bench.run(recorder, n, &fault) <= 0) {
                fprintf(stderr, "%s: the run failed: %s\n", qPrintable(bench.name), qPrintable(fault));
                return 1;
            }
        }
        const QString productPdf = dir + "/" + bench.name + ".pdf";
        const QString barePdf = dir + "/" + bench.name + "-bare.pdf";
        auto child = [&](const char* kind, const QString& output, Sample& s) {
            if (!spawnChild({ QStringLiteral("--child"), QString::fromLatin1(kind), QString::number(n),
                                database, list, output },
                    s)) {
                fprintf(stderr, "%s: the %s child failed\n", qPrintable(bench.name), kind);
                return false;
            }
            return true;
        };
        if (check) {
            Sample a, b;
            if (!child("product", productPdf, a) || !child("bare", barePdf, b))
                return 1;
            const QStringList pa = pageImages(productPdf, dir + "/img-product");
            const QStringList pb = pageImages(barePdf, dir + "/img-bare");
            int differ = 0;
            for (int i = 0; i < std::min(pa.size(), pb.size()); ++i)
                differ += pa[i] != pb[i];
            printf("%s, %d patients: product %d pages, bare %d pages, rendered pages that differ: %d%s\n",
                qPrintable(bench.name), n, int(pa.size()), int(pb.size()), differ,
                pa.size() == pb.size() && differ == 0 ? " (the same pages)" : " (NOT the same pages)");
            const bool same = pa.size() == pb.size() && differ == 0;
            // The small mode of the test suite keeps the files only when they differ.
            if (!same || !Small()) {
                printf("  kept: %s %s\n", qPrintable(productPdf), qPrintable(barePdf));
                temp.setAutoRemove(false);
            }
            fflush(stdout);
            if (!same)
                return 1;
            continue;
        }
        std::vector<Sample> product, bare, design;
        for (int i = 0; i < pairs; ++i) {
            Sample a, b, c;
            if (!child("product", productPdf, a) || !child("bare", barePdf, b)
                || !child("design", QString(), c))
                return 1;
            product.push_back(a);
            bare.push_back(b);
            design.push_back(c);
        }
        rows.push_back({ n, medianOf(product), medianOf(bare), medianOf(design) });
        const Row& r = rows.back();
        printf("%s, %d patients, %d pages, medians of %d samples each (product, bare, design in turn):\n",
            qPrintable(bench.name), n, r.product.pages, pairs);
        for (const auto& [label, f] : { std::pair { "product", r.product }, std::pair { "bare", r.bare },
                 std::pair { "design", r.design } })
            printf(
                "  %-8s %8.1f ms wall %8.1f ms CPU %7.1f pages/s | process %8.1f ms wall %8.1f ms CPU | peak "
                "%6.1f MB\n",
                label, f.wall * 1e3, f.cpu * 1e3, f.pages / f.wall, f.processWall * 1e3, f.processCpu * 1e3,
                f.peakMb);
        printf("  product/bare pages per second: %.3f (CPU %.3f; whole process %.3f)\n",
            r.bare.wall / r.product.wall, r.bare.cpu / r.product.cpu,
            r.bare.processWall / r.product.processWall);
        fflush(stdout);
    }
    if (rows.size() >= 2) {
        const Row& a = rows.front();
        const Row& b = rows.back();
        printf("%s peak memory, %d -> %d patients: product %.1f -> %.1f MB (%.3fx), bare %.1f -> %.1f MB "
               "(%.3fx), "
               "design %.1f -> %.1f MB (%.3fx)\n",
            qPrintable(bench.name), a.patients, b.patients, a.product.peakMb, b.product.peakMb,
            b.product.peakMb / a.product.peakMb, a.bare.peakMb, b.bare.peakMb, b.bare.peakMb / a.bare.peakMb,
            a.design.peakMb, b.design.peakMb, b.design.peakMb / a.design.peakMb);
    }
    return 0;
}

} // namespace tvn::bench
