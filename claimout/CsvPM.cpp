/*
 * Builds the benefit-management work set by walking from the queue to the sheets of each patient
 * and from there to their plan rows. Each sheet adds its detail and total lines to the third data
 * list and raises the shared counts, from which the summary line in the first list is made at the
 * end. The files are written only after all lines exist, so a fault on the way leaves no part of a
 * new set behind. The result's name is set last, either to the set's base name or to a marker that
 * there was no data.
 */
#include "claimout/CsvPM.h"

#include "claimout/CsvSet.h"
#include "platform/types/Value.h"

#include <cmath>

namespace tvn::claimout {

namespace {

const QString kZero6 = QStringLiteral("000000");

// ym stays a Value because it goes back into the sheet query as it was read; kind becomes a number
// only when a sheet is built.
struct QueuedSheet {
    qint32 patId = 0;
    Value ym;
    Value kind;
};

QString sixDigits(qint64 n, const char* field)
{
    return FmtNum(Value(static_cast<long long>(n)), kFmtValue, 6, QLatin1String(field));
}

// The lines of one sheet, class 1 then class 2; false when the creation
// kind is unknown (fault says so).
bool appendSheet(dao::Database& db, const dao::Recordset& h, int kind, const QString& today, QStringList& out,
    SheetCounts& counts, QString& fault)
{
    // Tested before any line is added. The caller passes 0 for a kind it cannot read as a whole
    // number, so that ends here too.
    if (kind < 1 || kind > 3) {
        fault = QStringLiteral("basFncMakeKyfOneMan\r\n給付管理票情報作成区分が不明です：%1\r\n").arg(kind)
            + kCsvBuildStopped;
        return false;
    }
    const CsvFields H { &h };
    const qint32 id = qint32(h.value(QStringLiteral("svc_use_id")).toInt());
    const bool prefOne = Val(h.value(QStringLiteral("pref_type")).toString()) == 1;
    const double level = Val(h.value(QStringLiteral("nurs_stat")).toString());
    const double levelNew = Val(h.value(QStringLiteral("nurs_stat_new")).toString());
    for (const QString& svcClass : { QStringLiteral("1"), QStringLiteral("2") }) {
        auto m
            = db.OpenRecordset(QStringLiteral("SELECT pvd_no, pvd_type, svc_type_cd, plan_pts, addition_flg "
                                              "FROM present_mng WHERE svc_use_id=? AND svc_class_cd=? "
                                              "ORDER BY line_no"),
                dao::dbOpenForwardOnly, 0, { Value(id), Value(svcClass) });
        // A class without plan rows adds neither lines nor a count, so a sheet can yield lines for
        // one class, both or none.
        if (m->Eof())
            continue;
        auto l
            = db.OpenRecordset(QStringLiteral("SELECT apply_from, apply_to FROM svc_use_limit_of_provision "
                                              "WHERE svc_use_id=? AND svc_class_cd=?"),
                dao::dbOpenForwardOnly, 0, { Value(id), Value(svcClass) });
        const CsvFields L { l.get() };
        const CsvFields M { m.get() };
        // The care level: the later level of the month when it is not the
        // lighter one (class 1), the level of the month (class 2).
        const char* levelCol = svcClass == u"1" && !(levelNew < level) ? "nurs_stat_new" : "nurs_stat";
        // Fields 1 to 14 and 16 are the sheet's own.
        const auto head = [&](const QString& lineNo) {
            // These 14 fields open both kinds of line, and each kind adds 10 more, so detail and
            // total lines have 24 fields alike. A field added to one kind has to be matched in the
            // other.
            QStringList f;
            f << QStringLiteral("\"8221\"") << H.month6("YM") << H.numText("insr_no", 8)
              << H.text("creator_no", 10) << QString::number(kind) << today << QStringLiteral("3") << lineNo
              << H.text("insd_no", 10) << H.date8("pat_birthday") << H.numText("pat_sex", 1)
              << H.numText(levelCol, 2) << L.month6("apply_from") << L.month6("apply_to");
            return f;
        };
        qint64 sum1 = 0, sum2 = 0;
        int n = 0;
        for (; !m->Eof(); m->MoveNext()) {
            QStringList f = head(QString::number(++n).rightJustified(2, u'0'));
            // The sums below are taken from this formatted text, so the totals agree with the
            // units as the lines show them.
            const QString units = M.num("plan_pts", 6);
            f << kZero6 << H.numText("creator", 1) << M.numText("pvd_no", 10) << M.numText("pvd_type", 1)
              << M.numText("svc_type_cd", 2) << units << QStringLiteral("000") << kZero6 << kZero6 << kZero6;
            out << f.join(u',');
            const qint64 u = static_cast<qint64>(Val(units));
            // Rows of pvd_type 1 go into sum1, others into sum2 only when addition_flg is empty; a
            // flagged one keeps its line but enters no sum. Type 1 with 1200 units, type 2 with
            // 300 and a flagged type 2 with 50 give 001200, 000300 and 001500.
            if (Val(m->value(QStringLiteral("pvd_type")).toString()) == 1)
                sum1 += u;
            else if (m->value(QStringLiteral("addition_flg")).toString().isEmpty())
                sum2 += u;
        }
        QStringList f = head(QStringLiteral("99"));
        f << H.num("provision_limit1", 6) << H.numText("creator", 1) << QStringLiteral("0000000000")
          << QStringLiteral("0") << QStringLiteral("00") << kZero6 << QStringLiteral("000")
          << sixDigits(sum1, "sum 1") << sixDigits(sum2, "sum 2") << sixDigits(sum1 + sum2, "total");
        out << f.join(u',');
        // Counts per class, so a sheet with both classes counts twice. With another pref_type,
        // class 2 and kind 3, the cell is row 3, column 2.
        ++counts[(prefOne ? 0 : 2) + (svcClass == u"1" ? 0 : 1)][kind - 1];
    }
    return true;
}
} // namespace

BenefitCsvBuild basFncMakeCSVG1(
    dao::Database& db, const QString& pvdNo, const QDate& processMonth, const QDate& today)
{
    BenefitCsvBuild r;
    const QString base = CsvBaseName(pvdNo, processMonth);
    if (const QString refused = CsvOfficeRefusal(pvdNo, base); !refused.isEmpty()) {
        r.build.fault = refused;
        return r;
    }
    if (!processMonth.isValid() || !today.isValid()) {
        r.build.fault = QStringLiteral("日付が不正です。");
        return r;
    }
    WorkSetHeader header;
    QStringList data[3];
    // Declared outside the try so that the handler for a field that is too wide can name the
    // patient or the summary being worked on.
    QString where;
    try {
        QList<QueuedSheet> queue;
        {
            // The queue is read to its end and its recordset closed by this block before the sheet
            // queries start on the same connection.
            auto q = db.OpenRecordset(
                QStringLiteral("SELECT pat_id, ym, opt_flg1 FROM w_print_queue WHERE pvd_no=? ORDER BY id"),
                dao::dbOpenForwardOnly, 0, { Value(pvdNo) });
            for (; !q->Eof(); q->MoveNext())
                queue.push_back({ qint32(q->value(0).toInt()), q->value(1), q->value(2) });
        }
        if (queue.isEmpty()) {
            r.build.name = kNoDataQueue;
            return r;
        }
        const QString creationDate = today.toString(QStringLiteral("yyyyMMdd"));
        for (const QueuedSheet& s : queue) {
            where = QStringLiteral("利用者 %1").arg(s.patId);
            auto h = db.OpenRecordset(QStringLiteral("SELECT * FROM present_mng_header WHERE pat_id=? AND "
                                                     "creator_no=? AND YM=? ORDER BY svc_use_id"),
                dao::dbOpenForwardOnly, 0, { Value(s.patId), Value(pvdNo), s.ym });
            for (; !h->Eof(); h->MoveNext()) {
                // Rounds first, so a kind stored as 2.0 is read as 2.
                const int kind = WholeNumber<int>(std::round(Val(s.kind.toString()))).value_or(0);
                // appendSheet succeeds even for a sheet without plan rows; comparing the sizes
                // shows whether it added lines, and only then is the sheet listed.
                const qsizetype before = data[2].size();
                if (!appendSheet(db, *h, kind, creationDate, data[2], r.counts, r.build.fault)) {
                    // On a fault the sheet list is emptied, but the counts may still hold sheets
                    // done before it, so callers must look at the fault first.
                    r.sheets.clear();
                    return r;
                }
                if (data[2].size() > before) {
                    r.sheets.push_back(qint32(h->value(QStringLiteral("svc_use_id")).toInt()));
                    // The first sheet line gives the header its office and month.
                    header.pvdNo = pvdNo;
                    header.procYm = CsvYyyymm(processMonth);
                }
            }
        }
        if (r.sheets.isEmpty()) {
            r.build.name = kNoDataSheets;
            return r;
        }
        where = QStringLiteral("給付管理票合計情報");
        QStringList f;
        // Five leading fields are followed by the twelve counts, row by row, with kinds 1 to 3
        // side by side in each row.
        f << QStringLiteral("\"8211\"") << CsvYyyymm(processMonth) << kZero6 << pvdNo << QStringLiteral("1");
        for (const auto& row : r.counts)
            for (const qint32 n : row)
                f << sixDigits(n, "sheet count");
        // Made last but stored in the first list: the work files are read back in order, so this
        // line leads the output and gives it the data kind 821. The second list stays empty.
        data[0] << f.join(u',');
    } catch (const CsvFieldTooWide& e) {
        r.build.fault = CsvTooWideFault(e, where);
        r.sheets.clear();
        return r;
    } catch (const std::exception& e) {
        r.build.fault = CsvFailureFault(e);
        r.sheets.clear();
        return r;
    }
    header.count1 = qint32(data[0].size());
    header.count3 = qint32(data[2].size());
    if (!WriteWorkSetFiles(CsvWorkSetPaths(base, CsvMode::Benefit), data, header, r.build.fault)) {
        r.sheets.clear();
        return r;
    }
    // Set only after the files are written, so a base name here means that the set is on disk.
    r.build.name = base;
    return r;
}

} // namespace tvn::claimout
