// The bare start that bench_startup measures the program's start against: a
// Qt application that opens the database file named by its argument with
// SQLite, reads the file's schema once, and shows a window with a line of
// Japanese text up to its first paint, then reports (bench/app/FreshProcess.h).

#include "bench/app/FreshProcess.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <sqlite3.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        tvn::bench::ReportFailure(QStringLiteral("no database file named"));
        return 1;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        tvn::bench::ReportFailure(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return 1;
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("訪問看護ステーション"), &window));
    window.resize(640, 480);
    window.show();
    QCoreApplication::processEvents(); // the first paint
    tvn::bench::ReportReady();
    sqlite3_close(db);
    return 0;
}
