/*
 * Inserts service detail lines into one of three tables of the same layout, one at a time or in
 * batches. Both ways build their SQL with insertText and their values with appendParams, so the
 * two must agree on column order. The texts are made once, on first use, and afterwards only
 * picked by table and row count.
 */
#include "svccode/SvcDtlLines.h"

#include "common/DbHelpers.h"

#include <algorithm>

namespace tvn::svccode {

namespace {
Value amountOrNull(const std::optional<Currency>& c)
{
    // An absent amount is bound as a default Value, which keeps it distinct from an amount of
    // zero.
    return c ? Value(*c) : Value();
}
// The INSERT of `rows` lines (1 .. kMaxRowsPerInsert).
QString insertText(SvcDtlTable table, int rows = 1)
{
    QString text = QStringLiteral(
        "INSERT INTO %1 (pat_id, svc_date, pvd_no, svc_type_cd, svc_cd, std_pts, dis_rate, "
        "svc_pts, pub1_flg, pub2_flg, pub3_flg, CT, CL, lm_flg, start_time, end_time, comment, "
        "form_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?)")
                       .arg(SvcDtlTableName(table));
    for (int r = 1; r < rows; ++r)
        text += QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?)");
    return text;
}

void appendParams(QList<Value>& params, const SvcDtlLine& line)
{
    // Fifteen values per line, in the order of the question marks; the three pub flags are literal
    // zeros in the text and take none.
    params << line.patId << line.svcDate << StrToDbValue(line.pvdNo) << StrToDbValue(line.svcTypeCd)
           << StrToDbValue(line.svcCd) << amountOrNull(line.stdPts) << amountOrNull(line.disRate)
           << line.svcPts << StrToDbValue(line.ct) << StrToDbValue(line.cl) << StrToDbValue(line.lmFlg)
           << line.startTime << line.endTime << StrToDbValue(line.comment) << StrToDbValue(line.formId);
}

// A patient's month seldom has more lines; every count up to it has one
// text, kept prepared by the connection.
constexpr int kMaxRowsPerInsert = 32;
}

const QString& SvcDtlTableName(SvcDtlTable table)
{
    // Indexed by the enum's value, so the order here must follow it.
    static const QString names[]
        = { QStringLiteral("svc_dtl"), QStringLiteral("svc_dtl_temp_r"), QStringLiteral("svc_dtl_temp_p") };
    return names[int(table)];
}

void AddSvcDtlLine(dao::Database& db, SvcDtlTable table, const SvcDtlLine& line)
{
    // One text per table: the connection keeps its prepared statement, which
    // each line only binds and runs again.
    static const QString texts[]
        = { insertText(SvcDtlTable::SvcDtl), insertText(SvcDtlTable::TempR), insertText(SvcDtlTable::TempP) };
    QList<Value> params;
    params.reserve(15);
    appendParams(params, line);
    db.Execute(texts[int(table)], dao::dbFailOnError, params);
}

void AddSvcDtlLines(
    dao::Database& db, SvcDtlTable table, const std::vector<SvcDtlLine>& lines, std::vector<qint64>* rowids)
{
    static const auto texts = [] {
        std::vector<QString> t;
        for (SvcDtlTable each : { SvcDtlTable::SvcDtl, SvcDtlTable::TempR, SvcDtlTable::TempP })
            for (int rows = 1; rows <= kMaxRowsPerInsert; ++rows)
                t.push_back(insertText(each, rows));
        return t;
    }();
    QList<Value> params;
    // 70 lines go out as 32, 32 and 6; an empty list runs nothing.
    for (std::size_t from = 0; from < lines.size(); from += kMaxRowsPerInsert) {
        const int rows = int(std::min<std::size_t>(kMaxRowsPerInsert, lines.size() - from));
        params.clear();
        params.reserve(15 * rows);
        for (int r = 0; r < rows; ++r)
            appendParams(params, lines[from + std::size_t(r)]);
        // Texts lie in blocks of 32 per table: table value 1 with 5 rows picks 32 + 5 - 1 = 36.
        db.Execute(texts[std::size_t(int(table) * kMaxRowsPerInsert + rows - 1)], dao::dbFailOnError, params);
        if (rowids) {
            // Counts back from the last id, relying on consecutive ids within one statement: last
            // 12 with 3 rows appends 10, 11, 12, in line order.
            const qint64 last = db.LastInsertedRowId();
            for (int r = rows - 1; r >= 0; --r)
                rowids->push_back(last - r);
        }
    }
}

} // namespace tvn::svccode
