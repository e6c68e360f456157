/*
 * Reads the tab-separated data files built into the program. forEachDataLine splits the text and
 * skips notes and blank lines; forEachDataRow builds on it for files whose columns the caller
 * fixes, and parseShippedTable for tables that take their columns from the file itself. A fault is
 * thrown as an exception and ends the whole reading, so a caller gets a complete result or none.
 * The shipped tables are parsed on first use and then shared.
 */
#include "db/ShippedMasters.h"

#include <stdexcept>

namespace tvn::data {
extern const char kSvcMasterTsv[];
extern const int kSvcMasterTsvSize;
extern const char kOthMasterTsv[];
extern const int kOthMasterTsvSize;
extern const char kActvMasterTsv[];
extern const int kActvMasterTsvSize;
extern const char kSvcCdTsv[];
extern const int kSvcCdTsvSize;
extern const char kSvcTypeCdTsv[];
extern const int kSvcTypeCdTsvSize;
}

namespace tvn::db {

int forEachDataLine(
    const QByteArray& tsv, const std::function<void(int lineNo, const QStringList& fields)>& fn)
{
    int lineNo = 0;
    for (const QByteArray& raw : tsv.split('\n')) {
        // Skipped lines count too, so a reported number matches the line in the file.
        ++lineNo;
        QString line = QString::fromUtf8(raw);
        if (line.endsWith(u'\r'))
            line.chop(1);
        // A line of nothing but tabs is skipped as blank, whereas empty fields beside a filled one
        // are kept, so a trailing tab adds a column.
        if (!line.startsWith(u'#') && !line.trimmed().isEmpty())
            fn(lineNo, line.split(u'\t'));
    }
    return lineNo;
}

void dataFileFault(const char* file, int lineNo, const QString& what)
{
    throw std::runtime_error(
        QStringLiteral("%1 line %2: %3").arg(QLatin1String(file)).arg(lineNo).arg(what).toStdString());
}

int dataFileNumber(const QString& text, const char* file, int lineNo, const char* column)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    // Empty text and numbers beyond the range of int fail here as well.
    if (!ok)
        dataFileFault(file, lineNo, QStringLiteral("%1 is not a whole number").arg(QLatin1String(column)));
    return n;
}

void forEachDataRow(const char* file, const QByteArray& tsv, const QStringList& columns,
    const std::function<void(int lineNo, const QStringList& fields)>& fn)
{
    bool headerSeen = false;
    const int lines = forEachDataLine(tsv, [&](int lineNo, const QStringList& f) {
        if (!headerSeen) {
            // Names and order must both match, which lets callers pick fields by their index.
            if (f != columns)
                dataFileFault(file, lineNo, QStringLiteral("the column names are not ") + columns.join(u' '));
            headerSeen = true;
            return;
        }
        if (f.size() != columns.size())
            dataFileFault(
                file, lineNo, QStringLiteral("%1 columns instead of %2").arg(f.size()).arg(columns.size()));
        fn(lineNo, f);
    });
    // Reached with a text of notes and blank lines only; the fault then names the last line.
    if (!headerSeen)
        dataFileFault(file, lines, QStringLiteral("no column names"));
}

ShippedTable parseShippedTable(const QString& table, const QByteArray& tsv)
{
    ShippedTable out { table, {}, {} };
    forEachDataLine(tsv, [&](int lineNo, const QStringList& f) {
        // Empty columns mean that the header is still to come, since a split line has at least one
        // field. A text without a header gives a table without columns or rows, not a fault.
        if (out.columns.isEmpty()) {
            out.columns = f;
            return;
        }
        if (f.size() != out.columns.size())
            throw std::runtime_error(QStringLiteral("%1 line %2: %3 columns instead of %4")
                                         .arg(table)
                                         .arg(lineNo)
                                         .arg(f.size())
                                         .arg(out.columns.size())
                                         .toStdString());
        out.rows << f;
    });
    return out;
}

const QList<ShippedTable>& shippedScheduleMasters()
{
    // If parsing throws, the static stays uninitialised and the next call tries again.
    static const QList<ShippedTable> tables = {
        parseShippedTable(
            QStringLiteral("m_svc_master"), QByteArray(data::kSvcMasterTsv, data::kSvcMasterTsvSize)),
        parseShippedTable(
            QStringLiteral("m_oth_master"), QByteArray(data::kOthMasterTsv, data::kOthMasterTsvSize)),
        parseShippedTable(
            QStringLiteral("m_actv_master"), QByteArray(data::kActvMasterTsv, data::kActvMasterTsvSize)),
    };
    return tables;
}

const QList<ShippedTable>& shippedServiceCodeMasters()
{
    static const QList<ShippedTable> tables = {
        parseShippedTable(QStringLiteral("m_svc_cd"), QByteArray(data::kSvcCdTsv, data::kSvcCdTsvSize)),
        parseShippedTable(
            QStringLiteral("m_svc_type_cd"), QByteArray(data::kSvcTypeCdTsv, data::kSvcTypeCdTsvSize)),
    };
    return tables;
}

} // namespace tvn::db
