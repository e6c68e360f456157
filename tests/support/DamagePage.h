#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sqlite3.h>

namespace tvn::test {

// Overwrites the last leaf page of a table (the right-most child of its root
// page, so the table must span more than one page) in a database file that
// no connection of the test has open, as a failing disk would, and answers
// the file's bytes afterwards ("" when the table has no such page).
inline QByteArray DamageLastLeafOf(const QString& path, const char* table)
{
    int root = 0;
    {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            raw, "SELECT rootpage FROM sqlite_master WHERE type='table' AND name=?", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW)
            root = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(raw);
    }
    QFile f(path);
    if (root < 2 || !f.open(QIODevice::ReadWrite))
        return {};
    f.seek(qint64(root - 1) * 4096);
    const QByteArray head = f.read(12);
    if (head.size() != 12 || head[0] != '\x05') // not an interior page of a table
        return {};
    const quint32 leaf = quint32(uchar(head[8])) << 24 | quint32(uchar(head[9])) << 16
        | quint32(uchar(head[10])) << 8 | quint32(uchar(head[11]));
    f.seek(qint64(leaf - 1) * 4096);
    f.write(QByteArray(4096, '\x5a'));
    f.seek(0);
    return f.readAll();
}

} // namespace tvn::test
