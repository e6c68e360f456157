#pragma once

// What the document benchmarks share: the chooser on a type and month, the
// batch print of the first listed patients into one PDF, an editor opened
// on a prepared row, and the peak memory.

#include "db/MainDatabase.h"
#include "documents/frmSelectPat4Report.h"
#include "platform/report/Pdf.h"
#include "platform/types/DateTime.h"
#include "platform/types/Value.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <sys/resource.h>

namespace tvn::bench {

// The folder of the benchmark's program files and database.
inline QTemporaryDir& DocumentBenchDir()
{
    static QTemporaryDir d;
    return d;
}

// A day as the database stores it.
inline Value BenchDay(int y, int m, int d)
{
    return Value(DateTime::fromDate(QDate(y, m, d)));
}

inline double MaxRssMb()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

inline documents::frmSelectPat4Report* OpenDocumentChooser(int type, const QDate& month)
{
    documents::frmSelectPat4Report* w = documents::frmSelectPat4Report::instance();
    w->setReportType(type);
    w->setChosenMonth(month);
    w->show();
    QCoreApplication::processEvents();
    return w;
}

// Ticks the first n listed patients after 検索 and prints their documents
// into pdf once an iteration, page by page; counts the pages and the peak
// memory.
inline void BatchToPdf(benchmark::State& state, documents::frmSelectPat4Report* w, int n, const QString& pdf,
    const QString& title)
{
    w->cmdSearch->click();
    for (int r = 1; r <= w->vasList->maxRows(); ++r)
        w->vasList->setChecked(1, r, r <= n);
    int pages = 0;
    for (auto _ : state) {
        report::PdfPageWriter writer(pdf, title);
        if (w->printChosenTo(writer) != n)
            state.SkipWithError("a document was not printed");
        pages = writer.pageCount();
        QString error;
        if (!writer.finish(&error))
            state.SkipWithError(error.toStdString().c_str());
    }
    state.counters["pages"] = pages;
    state.counters["maxrss_mb"] = MaxRssMb();
}

// Inside a timed iteration: the editor of the type built on the row of key,
// loaded and painted; closed unchanged outside the timing.
inline void OpenEditorOnce(benchmark::State& state, documents::frmSelectPat4Report* w, int type,
    const QString& table, qint32 key, const QDate& month)
{
    std::unique_ptr<documents::DocumentEditor> editor = documents::NewDocumentEditor(type, w);
    editor->FMExec(w, db::DbFilePath, table, key, false, month);
    editor->show();
    QCoreApplication::processEvents();
    state.PauseTiming();
    editor->close();
    editor.reset();
    state.ResumeTiming();
}

} // namespace tvn::bench
