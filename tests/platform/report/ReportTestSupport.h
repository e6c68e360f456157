#pragma once

#include "platform/report/Page.h"
#include "platform/report/Printer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace tvn::test {

// Every item of a page, one line each with all it draws (place, text, font,
// pen, fill), in drawing order: two pages drawn alike give equal lists.
inline QStringList itemsOf(const tvn::report::Page& page)
{
    using namespace tvn::report;
    QStringList out;
    for (const PageItem& item : page.items()) {
        QString line;
        QDebug d(&line);
        if (const auto* t = std::get_if<TextItem>(&item))
            d << "text" << t->rect << t->text << t->font.name << t->font.size << t->font.bold << t->alignment
              << t->wordWrap << t->color;
        else if (const auto* l = std::get_if<LineItem>(&item))
            d << "line" << l->line << l->weight << int(l->style) << l->color;
        else if (const auto* s = std::get_if<ShapeItem>(&item))
            d << "shape" << int(s->kind) << s->rect << s->radius << s->weight << int(s->style) << s->color
              << s->fill.has_value();
        else
            d << "image";
        out << line;
    }
    return out;
}

// Runs every test of a fixture with a known list of installed printers.
class WithPrinters : public ::testing::Test {
protected:
    explicit WithPrinters(QStringList printers = { QStringLiteral("TestPrinter") })
    {
        tvn::report::setInstalledPrintersForTests(std::move(printers));
    }
};

// The text pdftotext reads from one page (1-based) of a PDF, as UTF-8, in
// the order it was drawn (-raw), with no normalising of ours. pdftotext
// itself reads every blank (U+3000 too) as a gap between words.
inline QString pdfText(const QString& pdf, int page = 0)
{
    QStringList args { QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
        QStringLiteral("-nopgbrk") };
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    args << pdf << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// For a look at the pages: with TVN_REPORT_SAMPLE_DIR=/some/folder set, a
// copy of pdf is kept there as name.
inline void keepSamplePdf(const QString& pdf, const QString& name)
{
    const QString keep = qEnvironmentVariable("TVN_REPORT_SAMPLE_DIR");
    if (keep.isEmpty())
        return;
    QDir().mkpath(keep);
    QFile::remove(QDir(keep).filePath(name));
    QFile::copy(pdf, QDir(keep).filePath(name));
}

inline int pdfPageCount(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), { pdf });
    p.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

} // namespace tvn::test
