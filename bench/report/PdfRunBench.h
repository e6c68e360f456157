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
// CPU, after the application has started) and the driver takes the whole
// child's CPU and peak resident memory from wait4(). Medians are shown, and
// the ratio of the product's pages per second to the bare drawing's.
// --check draws one PDF with each and compares every page rendered by
// pdftoppm, so the bare figure is known to draw the same pages.
//
// Options: --patients 300,1200  --pairs 5  --dir <folder on disk>  --check
// Pin the driver to one core (taskset -c N); its children inherit it.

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
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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

enum Op : qint8 { PageOp = 1, FontOp, TextOp, LineOp, ShapeOp, ImageOp, EndOp };

inline QPen penOf(double weight, report::LineStyle style, const QColor& color)
{
    QPen pen(color);
    switch (style) {
    case report::LineStyle::None:
        pen.setStyle(Qt::NoPen);
        break;
    case report::LineStyle::Solid:
        pen.setStyle(Qt::SolidLine);
        break;
    case report::LineStyle::Dash:
        pen.setStyle(Qt::DashLine);
        break;
    case report::LineStyle::Dot:
        pen.setStyle(Qt::DotLine);
        break;
    case report::LineStyle::DashDot:
        pen.setStyle(Qt::DashDotLine);
        break;
    case report::LineStyle::DashDotDot:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    }
    pen.setWidthF(std::max(0.0, weight) * report::kTwipsPerLineWeight);
    pen.setCapStyle(style == report::LineStyle::Solid ? Qt::SquareCap : Qt::FlatCap);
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
        out_.setDevice(&file_);
    }
    ~DrawListWriter() override
    {
        out_ << qint8(EndOp);
        file_.close();
    }
    int pages() const { return pages_; }

    void addPage(report::Page&& page) override
    {
        ++pages_;
        const QSizeF pt = page.size() / report::kTwipsPerPoint;
        const QSizeF portrait = pt.width() > pt.height() ? pt.transposed() : pt;
        out_ << qint8(PageOp) << portrait << bool(page.isLandscape());
        report::Font current;
        bool fontSet = false;
        for (const report::PageItem& item : page.items()) {
            if (const auto* t = std::get_if<report::TextItem>(&item)) {
                if (t->text.isEmpty())
                    continue;
                if (!fontSet || !(t->font == current)) {
                    out_ << qint8(FontOp) << report::mapFontFamily(t->font.name)
                         << qint32(std::max(1, qRound(t->font.size * report::kTwipsPerPoint))) << t->font.bold
                         << t->font.italic << t->font.underline << t->font.strikeout;
                    current = t->font;
                    fontSet = true;
                }
                out_ << qint8(TextOp) << t->rect << qint32(report::textFlags(t->alignment, t->wordWrap))
                     << t->text << t->color;
            } else if (const auto* l = std::get_if<report::LineItem>(&item)) {
                if (l->style == report::LineStyle::None)
                    continue;
                out_ << qint8(LineOp) << l->line << penOf(l->weight, l->style, l->color);
            } else if (const auto* s = std::get_if<report::ShapeItem>(&item)) {
                out_ << qint8(ShapeOp) << qint8(s->kind) << s->rect << s->radius
                     << penOf(s->weight, s->style, s->color)
                     << (s->fill ? QBrush(*s->fill) : QBrush(Qt::NoBrush));
            } else if (const auto* i = std::get_if<report::ImageItem>(&item)) {
                out_ << qint8(ImageOp) << i->rect << i->image;
            }
        }
    }

private:
    QFile file_;
    QDataStream out_;
    int pages_ = 0;
};

// The bare drawing: reads the draw list and replays it with QPainter on
// a QPdfWriter writing to path. The number of pages, or -1.
inline int drawBare(const QString& list, const QString& path, const QString& title)
{
    QFile in(list);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    QDataStream s(&in);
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
        qint8 op = EndOp;
        s >> op;
        if (op == EndOp || s.status() != QDataStream::Ok)
            break;
        if (op == PageOp) {
            QSizeF portrait;
            bool landscape = false;
            s >> portrait >> landscape;
            const QPageLayout layout(QPageSize(portrait, QPageSize::Point),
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
            QString family;
            qint32 pixels = 0;
            bool bold = false, italic = false, underline = false, strikeout = false;
            s >> family >> pixels >> bold >> italic >> underline >> strikeout;
            QFont f;
            f.setFamilies({ family });
            f.setPixelSize(pixels);
            f.setBold(bold);
            f.setItalic(italic);
            f.setUnderline(underline);
            f.setStrikeOut(strikeout);
            f.setKerning(false);
            f.setHintingPreference(QFont::PreferNoHinting);
            painter.setFont(f);
        } else if (op == TextOp) {
            QRectF rect;
            qint32 flags = 0;
            QString text;
            QColor color;
            s >> rect >> flags >> text >> color;
            painter.setPen(color);
            painter.drawText(rect, flags, text);
        } else if (op == LineOp) {
            QLineF line;
            QPen pen;
            s >> line >> pen;
            painter.setPen(pen);
            painter.drawLine(line);
        } else if (op == ShapeOp) {
            qint8 kind = 0;
            QRectF rect;
            double radius = 0;
            QPen pen;
            QBrush brush;
            s >> kind >> rect >> radius >> pen >> brush;
            painter.setPen(pen);
            painter.setBrush(brush);
            if (kind == qint8(report::ShapeKind::Rectangle))
                painter.drawRect(rect);
            else if (kind == qint8(report::ShapeKind::RoundRect))
                painter.drawRoundedRect(rect, radius, radius);
            else
                painter.drawEllipse(rect);
            painter.setBrush(Qt::NoBrush);
        } else if (op == ImageOp) {
            QRectF rect;
            QImage image;
            s >> rect >> image;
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
    printf("%d %.6f %.6f\n", pages, double(ns) / 1e9, cpuSeconds(u1) - cpuSeconds(u0));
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
    std::vector<QByteArray> keep { QFile::encodeName(QCoreApplication::applicationFilePath()) };
    for (const QString& a : args)
        keep.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& a : keep)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    QElapsedTimer wall;
    wall.start();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return false;
    }
    QByteArray text;
    char buf[256];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;)
        text.append(buf, n);
    close(pipeFds[0]);
    int status = 0;
    rusage u {};
    wait4(pid, &status, 0, &u);
    out.processWall = double(wall.nsecsElapsed()) / 1e9;
    out.processCpu = cpuSeconds(u);
    out.peakMb = double(u.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    return sscanf(text.constData(), "%d %lf %lf", &out.pages, &out.wall, &out.cpu) == 3;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 0;
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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
    f.wall = median(w);
    f.cpu = median(c);
    f.processWall = median(pw);
    f.processCpu = median(pc);
    f.peakMb = median(m);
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
            printf("  kept: %s %s\n", qPrintable(productPdf), qPrintable(barePdf));
            fflush(stdout);
            if (pa.size() != pb.size() || differ)
                return 1;
            temp.setAutoRemove(false);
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
