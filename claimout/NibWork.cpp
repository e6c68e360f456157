/*
 * Copies the fixed claim data of one patient-month at one office from the npb_ tables into the
 * r_nib_ work tables that statements are printed from. ConvNPB2R_NIB opens the claim connection
 * and one transaction, clears the work tables unless it appends, and lets a StatementWriter do the
 * copying. The writer goes form by form and, within a form, public-expense slot by slot: a header
 * first, whose rpt_id then ties the service lines and the form rows to it. Any exception on the
 * way leaves the transaction uncommitted and comes back as a message.
 */
#include "claimout/NibWork.h"

#include "claims/NpbForms.h"
#include "db/DbSession.h"
#include "db/ReportStat.h"
#include "platform/dao/Dao.h"

#include <QHash>
#include <map>
#include <stdexcept>
#include <vector>

namespace tvn::claimout {

namespace {

const QString kHeader = QStringLiteral("r_nib_header");
const QString kLines = QStringLiteral("r_nib_svc_detail");

// The longest treatment comment a memo column takes.
constexpr int kMemoCommentLength = 2000;

// The claim tables repeat a group of columns per public-expense slot: slot 2 with "rate" gives
// "pub2_rate".
QString slotColumn(int slot, const char* rest)
{
    return QStringLiteral("pub%1_").arg(slot) + QLatin1String(rest);
}

// One row read into memory: its values by column name.
class Row {
public:
    Row() = default;
    // Names are stored in lower case and looked up the same way, so the spelling in the database
    // does not matter.
    explicit Row(const dao::Recordset& rs)
    {
        for (int i = 0; i < rs.fieldCount(); ++i)
            values_.insert(rs.fieldName(i).toLower(), rs.value(i));
    }
    bool isEmpty() const { return values_.isEmpty(); }
    Value operator[](const QString& column) const
    {
        const auto it = values_.constFind(column.toLower());
        // A misspelt or unselected column throws instead of passing as null. A Row that found no
        // record throws for any column, so callers ask isEmpty first.
        if (it == values_.constEnd())
            throw std::logic_error("column not read: " + column.toStdString());
        return *it;
    }
    Value operator[](const char* column) const { return (*this)[QLatin1String(column)]; }

private:
    QHash<QString, Value> values_;
};

// Copies the whole result into memory, so no read recordset stays open while the statements are
// written.
std::vector<Row> readRows(dao::Database& db, const QString& sql, const QList<Value>& params)
{
    std::vector<Row> rows;
    auto rs = db.OpenRecordset(sql, dao::dbOpenForwardOnly, dao::dbReadOnly, params);
    for (; !rs->Eof(); rs->MoveNext())
        rows.emplace_back(*rs);
    return rows;
}

// An empty Row stands for no match; with several matches the query's ORDER BY decides which one is
// taken.
Row firstRow(dao::Database& db, const QString& sql, const QList<Value>& params)
{
    auto rs = db.OpenRecordset(sql, dao::dbOpenForwardOnly, dao::dbReadOnly, params);
    return rs->Eof() ? Row() : Row(*rs);
}

// The form table and report type of a claim form.
struct Form {
    QString id;
    int number = 0; // the form table's digit: 2, 3, 4, 5 or 7
    QString table() const { return QStringLiteral("r_nib_form0%1").arg(number); }
    QString rptType() const { return QStringLiteral("0%1").arg(number); }
    bool shortStay() const { return number >= 3 && number <= 5; }
};

// The table digit is the form id plus one: id "3" gives number 4, hence table r_nib_form04 and
// report type "04". An id outside the list throws, which fails the whole conversion rather than
// leaving one form out.
Form formOf(const Value& formId)
{
    const QString id = formId.toString().trimmed();
    if (id == u"1" || id == u"2" || id == u"3" || id == u"4" || id == u"6")
        return { id, id.toInt() + 1 };
    throw std::runtime_error(
        QStringLiteral("請求データの様式「%1」は明細書にできません。").arg(id).toStdString());
}

// The non-blank comments 01..20 each followed by " / ", cut to maxLength.
QString treatmentComment(const Row& row, int maxLength)
{
    // The separator also follows the last comment: "a", blank, "b" gives "a / b / ". The cut
    // counts characters and may fall inside a comment.
    QString text;
    for (int i = 1; i <= 20; ++i) {
        const QString c = row[QStringLiteral("comment%1").arg(i, 2, 10, QLatin1Char('0'))].toString();
        if (!c.trimmed().isEmpty())
            text += c + QStringLiteral(" / ");
    }
    return text.left(maxLength);
}

// Writes the statements of one patient-month at one office on the claim
// connection; throws on any failure.
class StatementWriter {
public:
    StatementWriter(dao::Database& db, qint32 patId, const QString& pvdNo, const QDate& month)
        : db_(db)
        , patId_(patId)
        , pvdNo_(pvdNo)
        , ym_(DateTime::fromDate(claims::FirstOfMonth(month)))
    {
    }

    // True when the patient has claim data of the office and month.
    bool write()
    {
        const QList<Value> key { patId_, pvdNo_, ym_ };
        const std::vector<Row> bases = readRows(db_,
            QStringLiteral("SELECT * FROM npb_base WHERE pat_id=? AND pvd_no=? AND ym=? ORDER BY form_id"),
            key);
        // Asked before the master tables are read, so a patient without claim data is an ordinary
        // false and not an error about a missing master row.
        if (bases.empty())
            return false;
        insd_ = firstRow(db_,
            QStringLiteral(
                "SELECT insr_no, insd_no, pat_knm, pat_nm, pat_birthday, pat_sex FROM m_insd WHERE pat_id=?"),
            { patId_ });
        if (insd_.isEmpty())
            throw std::runtime_error(
                QStringLiteral("利用者（ID %1）が見つかりません。").arg(patId_).toStdString());
        pvd_ = firstRow(db_,
            QStringLiteral("SELECT pvd_nm, pvd_zip_code, pvd_address, pvd_tel FROM m_pvd WHERE pvd_no=?"),
            { pvdNo_ });
        if (pvd_.isEmpty())
            throw std::runtime_error(
                QStringLiteral("事業所（事業所番号 %1）が見つかりません。").arg(pvdNo_).toStdString());
        // The patient and office rows read above are shared by the headers of all forms, so they
        // must be in place before the first writeForm.
        for (const Row& base : bases)
            writeForm(base);
        return true;
    }

private:
    dao::Recordset& appender(const QString& table)
    {
        // One append recordset per table is opened on first use and kept for the writer's life;
        // later statements reuse it.
        auto it = appenders_.find(table);
        if (it == appenders_.end())
            // A dynaset of no rows: it adds rows without reading the ones
            // that earlier calls of the run wrote.
            it = appenders_
                     .emplace(table,
                         db_.OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE 1=0").arg(table),
                             dao::dbOpenDynaset, dao::dbAppendOnly))
                     .first;
        return *it->second;
    }

    // The service-code master's name of a code, the code itself when the
    // master has none; a code beginning "9" (a stay beyond 30 days) is
    // named "30日超" and the name of the code 700000 lower. Read with a
    // statement that is closed at once: a table recordset of the master
    // kept open on the connection would be read through before every write.
    QString serviceName(const QString& code)
    {
        auto it = names_.constFind(code);
        if (it == names_.constEnd()) {
            const bool over30 = code.startsWith(u'9');
            // For example "922111" is looked up as 222111, and the name found gets the prefix.
            const QString key = over30 ? QString::number(code.toLongLong() - 700000) : code;
            const Row row
                = firstRow(db_, QStringLiteral("SELECT svc_nm FROM m_svc_cd WHERE svc_cd=?"), { key });
            QString name = row.isEmpty() ? QString() : row["svc_nm"].toString();
            if (over30 && !row.isEmpty())
                name = QStringLiteral("30日超") + name;
            // The cache is keyed by the original code, not the lowered one, so a code and its
            // over-30-days counterpart keep separate names. A code the master lacks is cached too
            // and not queried again.
            it = names_.insert(code, name.isEmpty() ? code : name);
        }
        return *it;
    }

    void writeForm(const Row& base)
    {
        const Form form = formOf(base["form_id"]);
        const QList<Value> formKey { patId_, pvdNo_, ym_, form.id };
        const std::vector<Row> lines = readRows(db_,
            QStringLiteral("SELECT * FROM npb_dtl WHERE pat_id=? AND pvd_no=? AND ym=? AND form_id=? ORDER "
                           "BY svc_cd, id"),
            formKey);
        const std::vector<Row> sums = readRows(db_,
            QStringLiteral("SELECT * FROM npb_sum WHERE pat_id=? AND pvd_no=? AND ym=? AND form_id=? ORDER "
                           "BY svc_type_cd"),
            formKey);
        // The day lists of all lines are merged into one, which each form row of the statement
        // then carries. It is brought to exactly 31 characters: shorter lists are filled with "0",
        // longer ones cut.
        QString dayList;
        if (form.shortStay()) {
            for (const Row& line : lines)
                dayList = MergeDayList(dayList, line["pvd_day_list"].toString());
            dayList = dayList.leftJustified(31, u'0', true);
        }
        Row extra;
        Row emergency;
        // Forms 4 and 5 have an extra treatment record for the patient-month. Form 4 also takes
        // points and times from the first line, by id, with code 229000. Both Rows may stay empty,
        // and the write functions allow for that.
        if (form.number == 4) {
            extra = firstRow(db_,
                QStringLiteral("SELECT * FROM npb_em_tr WHERE pat_id=? AND pvd_no=? AND ym=?"),
                { patId_, pvdNo_, ym_ });
            emergency = firstRow(db_,
                QStringLiteral("SELECT pts, times FROM npb_dtl WHERE pat_id=? AND pvd_no=? AND ym=? AND "
                               "svc_cd='229000' ORDER BY id"),
                { patId_, pvdNo_, ym_ });
        } else if (form.number == 5) {
            extra = firstRow(db_,
                QStringLiteral("SELECT * FROM npb_sp_tr WHERE pat_id=? AND pvd_no=? AND ym=?"),
                { patId_, pvdNo_, ym_ });
        }

        // Each slot becomes a statement of its own with a full set of lines and form rows. Slot 1
        // is written whatever its rate; a rate of 0 in slot 2 also leaves out slot 3, which is
        // then not looked at.
        for (int slot = 1; slot <= 3; ++slot) {
            if (slot > 1) {
                // A rate of 0 ends the slots; an empty one does not.
                const Value rate = base[slotColumn(slot, "rate")];
                if (!rate.isNull() && rate.toInt() == 0)
                    break;
            }
            const qint64 rptId = writeHeader(base, form, slot);
            writeLines(rptId, lines, slot);
            for (const Row& sum : sums)
                writeFormRow(rptId, form, slot, sum, dayList, extra, emergency);
        }
    }

    qint64 writeHeader(const Row& base, const Form& form, int slot)
    {
        dao::Recordset& rs = appender(kHeader);
        rs.AddNew();
        // The new row's rpt_id is read between AddNew and Update, while the new record is the
        // current one; the lines and form rows need it as their link.
        const qint64 rptId = rs.value(QStringLiteral("rpt_id")).toInt();
        rs.setValue(QStringLiteral("pat_id"), patId_);
        rs.setValue(QStringLiteral("pvd_no"), pvdNo_);
        rs.setValue(QStringLiteral("ym"), ym_);
        rs.setValue(QStringLiteral("rpt_type"), form.rptType());
        // Without the slot's flag the public-expense columns are left unset, but the header is
        // still written: slot 1 also serves a patient with insurance alone.
        if (base[slotColumn(slot, "flg")].toInt() != 0) {
            rs.setValue(QStringLiteral("pub_no"), base[slotColumn(slot, "type_cd")]);
            rs.setValue(QStringLiteral("pub_f_no"), base[slotColumn(slot, "f_no")]);
            rs.setValue(QStringLiteral("pub_j_no"), base[slotColumn(slot, "j_no")]);
            rs.setValue(QStringLiteral("pub_rate"), base[slotColumn(slot, "rate")]);
        }
        for (const char* c : { "insr_no", "insd_no", "pat_knm", "pat_nm", "pat_birthday", "pat_sex" })
            rs.setValue(QLatin1String(c), insd_[c]);
        rs.setValue(QStringLiteral("nurs_stat"), base["nurs_stat"]);
        rs.setValue(QStringLiteral("term_start"), base["valid_from"]);
        rs.setValue(QStringLiteral("term_end"), base["valid_thru"]);
        for (const char* c : { "pvd_nm", "pvd_zip_code", "pvd_address", "pvd_tel" })
            rs.setValue(QLatin1String(c), pvd_[c]);
        rs.setValue(QStringLiteral("planner"), base["planner"]);
        rs.setValue(QStringLiteral("planner_no"), base["planner_no"]);
        const Value plannerNm = base["planner_nm"];
        // The planner's name is cut to the width of the target column, read from the recordset
        // itself; a null name stays null instead of becoming an empty text.
        const int nameSize = rs.fieldInfo(rs.fieldIndex(QStringLiteral("planner_nm"))).Size;
        rs.setValue(QStringLiteral("planner_nm"),
            plannerNm.isNull() ? plannerNm : Value(plannerNm.toString().left(nameSize)));
        rs.setValue(QStringLiteral("start_date"), base["start_date"]);
        rs.setValue(QStringLiteral("stop_date"), base["end_date"]);
        rs.setValue(QStringLiteral("stop_reason"), base["end_reason"]);
        rs.setValue(QStringLiteral("enter_date"), base["enter_date"]);
        rs.setValue(QStringLiteral("exit_date"), base["exit_date"]);
        // The insurance rate appears on the slot 1 statement alone; a missing rate is written as
        // 90, while a stored 0 is kept.
        if (slot == 1) {
            const Value rate = base["ins_rate"];
            rs.setValue(QStringLiteral("ins_rate"), rate.isNull() ? Value(90) : rate);
        }
        rs.Update();
        return rptId;
    }

    void writeLines(qint64 rptId, const std::vector<Row>& lines, int slot)
    {
        dao::Recordset& rs = appender(kLines);
        // Numbering restarts at 1 for each statement and follows the order of the query, by
        // service code and then id.
        int lineNo = 0;
        for (const Row& line : lines) {
            rs.AddNew();
            rs.setValue(QStringLiteral("rpt_id"), rptId);
            rs.setValue(QStringLiteral("line_no"), ++lineNo);
            const Value code = line["svc_cd"];
            rs.setValue(QStringLiteral("svc_cd"), code);
            rs.setValue(QStringLiteral("svc_nm"), serviceName(code.toString()));
            for (const char* c : { "pts", "times", "svc_pts", "comment" })
                rs.setValue(QLatin1String(c), line[c]);
            // The other values are the same on each slot's copy of a line; these two come from the
            // slot's own columns.
            rs.setValue(QStringLiteral("pub_times"), line[slotColumn(slot, "times")]);
            rs.setValue(QStringLiteral("pub_pts"), line[slotColumn(slot, "pts")]);
            rs.Update();
        }
    }

    // Adds one row for one record of npb_sum, so a form with two service types gives two rows
    // under the same rpt_id. A form without sums gets a header and lines but no form row.
    void writeFormRow(qint64 rptId, const Form& form, int slot, const Row& sum, const QString& dayList,
        const Row& extra, const Row& emergency)
    {
        dao::Recordset& rs = appender(form.table());
        rs.AddNew();
        rs.setValue(QStringLiteral("rpt_id"), rptId);
        for (const char* c : { "plan_pts", "wi_lm_pts", "wo_lm_pts" })
            rs.setValue(QLatin1String(c), sum[c]);
        rs.setValue(QStringLiteral("pub_pts"), sum[slotColumn(slot, "pts")]);
        rs.setValue(QStringLiteral("pub_claim"), sum[slotColumn(slot, "claim")]);
        rs.setValue(QStringLiteral("pub_share"), sum[slotColumn(slot, "share")]);
        // The insurance claim and the patient's share go on the first slot's statement alone, so
        // the further statements do not repeat them.
        if (slot == 1) {
            rs.setValue(QStringLiteral("ins_claim"), sum["ins_claim"]);
            const Value share = sum["pat_share"];
            // A share that is null or zero leaves the column unset, so no 0 is written.
            if (!share.isNull() && !share.toCurrency().isZero())
                rs.setValue(QStringLiteral("pat_share"), share);
        }
        // The two kinds of form table name their columns differently: the unit price is unit_price
        // in one and ins_unit in the other, and the days come from svc_days or ss_days.
        if (!form.shortStay()) {
            rs.setValue(QStringLiteral("svc_type_cd"), sum["svc_type_cd"]);
            rs.setValue(QStringLiteral("svc_days"), sum["svc_days"]);
            rs.setValue(QStringLiteral("unit_price"), sum["ins_unit_price"]);
        } else {
            rs.setValue(QStringLiteral("pvd_days"), sum["ss_days"]);
            rs.setValue(QStringLiteral("pvd_day_list"), dayList);
            rs.setValue(QStringLiteral("ins_unit"), sum["ins_unit_price"]);
        }
        if (form.number == 4)
            writeEmergency(rs, slot, sum, extra, emergency);
        else if (form.number == 5)
            writeSpecialTreatment(rs, slot, sum, extra);
        rs.Update();
    }

    // Shared by forms 4 and 5. The insurance amounts are the same whatever the slot; the tr_pub_
    // columns change with it.
    static void writeTreatmentTotals(dao::Recordset& rs, int slot, const Row& sum)
    {
        rs.setValue(QStringLiteral("tr_ins_pts"), sum["ins_d_pts"]);
        rs.setValue(QStringLiteral("tr_ins_claim"), sum["ins_d_claim"]);
        rs.setValue(QStringLiteral("tr_pat_share"), sum["ins_d_share"]);
        rs.setValue(QStringLiteral("tr_pub_pts"), sum[slotColumn(slot, "d_pts")]);
        rs.setValue(QStringLiteral("tr_pub_claim"), sum[slotColumn(slot, "d_claim")]);
        rs.setValue(QStringLiteral("tr_pub_share"), sum[slotColumn(slot, "d_share")]);
    }

    static void writeEmergency(dao::Recordset& rs, int slot, const Row& sum, const Row& em, const Row& line)
    {
        // The 229000 line and the treatment record are independent: points and days are written
        // even when the record is missing, and the record's part even when there is no such line.
        if (!line.isEmpty()) {
            rs.setValue(QStringLiteral("em_pts"), line["pts"]);
            rs.setValue(QStringLiteral("em_days"), line["times"]);
        }
        // Without the record the treatment totals from npb_sum are not written either; those
        // columns stay unset.
        if (em.isEmpty())
            return;
        for (int i = 1; i <= 3; ++i) {
            rs.setValue(QStringLiteral("dis_%1").arg(i), em[QStringLiteral("em_disease%1").arg(i)]);
            rs.setValue(QStringLiteral("dis_date_%1").arg(i), em[QStringLiteral("em_date%1").arg(i)]);
        }
        for (int i = 1; i <= 5; ++i)
            rs.setValue(QStringLiteral("tr_pts_%1").arg(i), em[QStringLiteral("tr%1_pts").arg(i)]);
        rs.setValue(QStringLiteral("tr_comment"), treatmentComment(em, kMemoCommentLength));
        rs.setValue(QStringLiteral("visit_days"), em["visit_days"]);
        rs.setValue(QStringLiteral("attend_days"), em["attend_days"]);
        rs.setValue(QStringLiteral("visit_facility"), em["visit_fac"]);
        rs.setValue(QStringLiteral("attend_facility"), em["attend_fac"]);
        writeTreatmentTotals(rs, slot, sum);
    }

    static void writeSpecialTreatment(dao::Recordset& rs, int slot, const Row& sum, const Row& sp)
    {
        if (sp.isEmpty())
            return;
        for (int i = 1; i <= 4; ++i) {
            rs.setValue(QStringLiteral("tr_ins_pts_%1").arg(i), sp[QStringLiteral("tr%1_pts").arg(i)]);
            // For slot 2 and i = 3 this copies pub2_tr3_pts into tr_pub_pts_3.
            rs.setValue(QStringLiteral("tr_pub_pts_%1").arg(i),
                sp[QStringLiteral("pub%1_tr%2_pts").arg(slot).arg(i)]);
        }
        rs.setValue(QStringLiteral("tr_comment"), treatmentComment(sp, kMemoCommentLength));
        rs.setValue(QStringLiteral("dis_nm"), sp["disease"]);
        writeTreatmentTotals(rs, slot, sum);
    }

    dao::Database& db_;
    qint32 patId_;
    QString pvdNo_;
    // Held as a Value because it serves both as a query parameter and as a column value; the
    // constructor sets it to the first of the month.
    Value ym_;
    Row insd_;
    Row pvd_;
    std::map<QString, dao::RecordsetPtr> appenders_;
    QHash<QString, QString> names_;
};

} // namespace

// A position is "1" when either list has a digit above 0 there, so counts are reduced to a mark.
// "0100" and "00２" give "0110": the result is as long as the longer list.
QString MergeDayList(const QString& a, const QString& b)
{
    auto digit = [](const QString& s, qsizetype i) {
        // Positions past the end of the shorter list count as 0, as does any character that is not
        // a digit; full-width digits are first turned into ASCII ones.
        if (i >= s.size())
            return 0;
        char16_t c = s.at(i).unicode();
        if (c >= u'０' && c <= u'９')
            c = char16_t(u'0' + (c - u'０'));
        return c >= u'0' && c <= u'9' ? int(c - u'0') : 0;
    };
    const qsizetype n = std::max(a.size(), b.size());
    QString out(n, u'0');
    for (qsizetype i = 0; i < n; ++i)
        if (digit(a, i) > 0 || digit(b, i) > 0)
            out[i] = u'1';
    return out;
}

// Answers an empty string on success, also when the patient has no claim data, and "!" followed by
// a message on failure. Callers therefore cannot tell from the answer whether a statement was
// written.
QString ConvNPB2R_NIB(
    qint32 patId, const QString& pvdNo, const QDate& month, bool append, db::ReportStatRecorder* recorder)
{
    db::DbSession session = db::DbSession::Claim(QStringLiteral("ConvNPB2R_NIB"));
    if (!session.ok())
        return u'!' + session.fault().message;
    try {
        dao::Database& db = session.db();
        dao::Transaction work(db, "claimout/ConvNPB2R_NIB");
        // The old work rows are deleted in the same transaction as the new ones are added, so a
        // failed conversion does not empty the tables. With append the statements of earlier calls
        // stay beside the new ones.
        if (!append)
            for (const char* table : { "r_nib_header", "r_nib_form02", "r_nib_form07", "r_nib_form03",
                     "r_nib_form04", "r_nib_form05", "r_nib_svc_detail" })
                db.Execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        bool found = false;
        {
            // The block ends the writer, and with it the append recordsets it holds, before the
            // report state is written and the transaction committed.
            StatementWriter writer(db, patId, pvdNo, month);
            found = writer.write();
        }
        // The state moves to 2 only when there was claim data, and together with the rows: if this
        // write fails, they are not committed either.
        if (found)
            db::WriteReportStat(db, db::kReportResult, patId, DateTime::fromDate(claims::FirstOfMonth(month)),
                2, true, recorder);
        work.commit();
        return {};
    } catch (const std::exception& e) {
        // A fault without a text gets a general message, so the answer is not a bare "!".
        const db::DbFault fault = db::DbFaultOf(e);
        return u'!'
            + (fault.message.isEmpty() ? QStringLiteral("明細書の印刷データを作れませんでした。")
                                       : fault.message);
    }
}

} // namespace tvn::claimout
