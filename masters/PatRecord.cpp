/*
 * Loads, checks, saves and deletes a patient's row of m_insd. PatColumnValues is the one list of
 * columns to write: SavePat stores its values, and patStampColumns takes from it the names that a
 * row stamp covers. A stamp read at loading is compared again inside the transaction of a later
 * write, so a row changed in between is reported and not overwritten. CheckPatient works on the
 * record before a save and may change its benefit rate.
 */
#include "masters/PatRecord.h"

#include "common/DbHelpers.h"
#include "masters/HistoryRow.h"
#include "masters/Log.h"
#include "masters/MedInsRows.h"
#include "masters/PubExpKinds.h"
#include "masters/SippeiJoutaiCd.h"
#include "platform/types/Value.h"
#include "platform/win/MsgBox.h"

namespace tvn::masters {

using dao::Database;

namespace {
const QString kPatCrLf = QStringLiteral("\r\n");

// A column that the table lacks reads as empty text and does not fail, so a database without it
// can still be loaded.
QString patText(const dao::Recordset& rs, const char* column)
{
    const int i = rs.fieldIndex(QString::fromLatin1(column));
    return i < 0 ? QString() : rs.value(i).toString();
}

std::optional<QDate> patDate(const dao::Recordset& rs, const char* column)
{
    const int i = rs.fieldIndex(QString::fromLatin1(column));
    return i < 0 ? std::nullopt : StoredDate(rs.value(i));
}

// The stored code when it is one of the group's codes, else nothing chosen.
QString patCode(const dao::Recordset& rs, const char* column, const QStringList& codes)
{
    const QString c = patText(rs, column);
    return codes.contains(c) ? c : QString();
}

// The planner's number and name are stored for these two codes; PatColumnValues empties both for
// any other.
bool isPlannerOffice(const QString& planner)
{
    return planner == u"1" || planner == u"3";
}
} // namespace

// Writes the table digit followed by the presence digit: table 4 with presence 1 gives "41".
// ReadKijunKokuji takes the pair apart again.
QString KijunKokujiText(int table, int presence)
{
    return QString::number(table) + QString::number(presence);
}

// Splits the number into its last digit and the rest: "41" gives presence 1 and table 4. Whatever
// does not fit falls back to presence 2 and table 3, so an empty text, read as 0, gives that pair,
// and "51" gives table 3 with presence 1.
void ReadKijunKokuji(const QString& stored, int& table, int& presence)
{
    const std::int64_t n = WholeNumber<std::int64_t>(Val(stored)).value_or(0);
    presence = n % 10 == 1 ? 1 : 2;
    const std::int64_t t = n / 10;
    table = t == 1 || t == 2 || t == 4 ? int(t) : 3;
}

// Element i names the column of MedStatementInfo::command[i], for loading and saving alike.
// Reordering the names would attach stored dates to the wrong fields.
const std::array<const char*, 4>& CommandColumns()
{
    static const std::array<const char*, 4> columns { "command_start", "command_end", "command_start_m",
        "command_end_m" };
    return columns;
}

// Paired by position with MedStatementInfo::spCommand, in the same way as CommandColumns().
const std::array<const char*, 8>& SpCommandColumns()
{
    static const std::array<const char*, 8> columns { "sp_command_start", "sp_command_end",
        "sp_command_start2", "sp_command_end2", "sp_command_start_m", "sp_command_end_m",
        "sp_command_start2_m", "sp_command_end2_m" };
    return columns;
}

// A column missing from the result is left by SavePat as it is in the row, which is different from
// a column listed with null. The conditional entries below rely on this.
QList<std::pair<QString, Value>> PatColumnValues(const PatRecord& r)
{
    QList<std::pair<QString, Value>> v;
    const auto put = [&v](const char* column, const Value& value) {
        v.append({ QString::fromLatin1(column), value });
    };
    put("pat_cd", r.pat_cd);
    put("pat_nm", StrToDbValue(r.pat_nm));
    put("pat_knm", StrToDbValue(r.pat_knm));
    put("pat_sex", StrToDbValue(r.pat_sex));
    put("pat_birthday", DateOrNull(r.pat_birthday));
    put("pat_zip_code", StrToDbValue(r.pat_zip_code));
    put("pat_address", StrToDbValue(r.pat_address));
    put("pat_tel", StrToDbValue(r.pat_tel));
    put("hidden_pat", r.hiddenPat ? "2" : "1");

    put("insr_no", StrToDbValue(r.insr_no));
    put("insr_nm", StrToDbValue(r.insr_nm));
    put("insd_no", StrToDbValue(r.insd_no));
    put("ins_rate", r.ins_rate);
    put("planner", StrToDbValue(r.planner));
    // With another planner code both texts are written empty, so an office chosen earlier does not
    // linger in the row.
    const bool office = isPlannerOffice(r.planner);
    put("planner_no", office ? r.planner_no : QString());
    put("planner_nm", office ? r.planner_nm : QString());

    put("ins_self_flg", StrToDbValue(r.ins_self_flg));
    put("ins_family", Value());
    put("med_insr_no", StrToDbValue(r.med_insr_no));
    put("med_insr_nm", StrToDbValue(r.med_insr_nm));
    put("med_insd_no", StrToDbValue(r.med_insd_no));
    put("med_valid_thru", DateOrNull(r.med_valid_thru));
    put("med_ins_type", StrToDbValue(r.med_ins_type));
    // A stored share that is no share is the clerk's to mend: a save of
    // another field neither cuts it to a whole number nor clears it. An
    // empty box stores null as before.
    const bool keepStoredShare
        = r.medInsRateAsLoaded && !r.med_ins_rate.trimmed().isEmpty() && !MedInsShareOf(r.med_ins_rate);
    if (!keepStoredShare)
        put("med_ins_rate",
            r.med_ins_rate.isEmpty() ? Value()
                                     : Value(WholeNumber<std::int64_t>(Val(r.med_ins_rate)).value_or(0)));
    // An absent amount is stored as null and an entered 0 as 0, and LoadPat keeps the two apart.
    put("kougakuryouyouhi", r.kougakuryouyouhi ? Value(*r.kougakuryouyouhi) : Value());

    const MedStatementInfo& s = r.stmt;
    // Without a chosen area neither column is touched. Area "1" writes the area alone and leaves
    // the stored med_how_long, which LoadPat ignores unless the area is "2".
    if (!s.med_sp_area.isEmpty()) {
        put("med_sp_area", s.med_sp_area);
        if (s.med_sp_area == u"2")
            put("med_how_long", StrToDbValue(s.med_how_long));
    }
    put("shokumu", s.shokumu);
    put("bodysoul", s.bodysoul);
    // Empty entries keep their separators, so that splitting at the same line break in LoadPat
    // brings each entry back to its own position.
    put("disease", QStringList(s.disease.begin(), s.disease.end()).join(kPatCrLf));
    for (size_t i = 0; i < s.command.size(); ++i)
        put(CommandColumns()[i], DateOrNull(s.command[i]));
    for (size_t i = 0; i < s.spCommand.size(); ++i)
        put(SpCommandColumns()[i], DateOrNull(s.spCommand[i]));
    put("visit_start", DateOrNull(s.visit_start));
    // Date and time go into one column with the seconds cut off. A date alone goes through
    // DateOrNull, and a time without a date is not stored.
    if (s.visitEndDate && s.visitEndTime) {
        const QTime t = *s.visitEndTime;
        put("visit_end", DateTime::fromDateTime(*s.visitEndDate, QTime(t.hour(), t.minute(), 0)));
    } else {
        put("visit_end", DateOrNull(s.visitEndDate));
    }
    put("facility_nm", s.facility_nm);
    put("doctor_nm", s.doctor_nm);
    put("sp_disease", s.sp_disease == u"2" ? "2" : "1");
    put("kijunkokuji2_1", KijunKokujiText(s.kijunTable, s.kijunPresence));
    put("kijunkokuji2_1_cd", s.kijunkokuji2_1_cd);
    put("zaisousin", "1");
    put("sp_medicine", "1");
    return v;
}

namespace {
// Every column a save can write: the statement columns written only with
// their choice included.
const QStringList& patStampColumns()
{
    // The names come from PatColumnValues itself, so a column added there joins the stamp without
    // a second list to maintain. Area "2" opens both nested conditions, which brings in
    // med_sp_area and med_how_long. The list is built once, on the first call.
    static const QStringList columns = [] {
        PatRecord all;
        all.stmt.med_sp_area = QStringLiteral("2");
        QStringList names;
        for (const auto& [column, value] : PatColumnValues(all))
            names << column;
        return names;
    }();
    return columns;
}

const QString kSelectPat = QStringLiteral("SELECT * FROM m_insd WHERE pat_id = ?");
} // namespace

// Must use the same columns as the stamp filled by LoadPat; otherwise the two would differ for an
// unchanged row.
db::RowStamp PatStamp(Database& db, qint32 patId)
{
    return db::RowStamp::Read(db, kSelectPat, { patId }, patStampColumns());
}

std::optional<PatRecord> LoadPat(Database& db, qint32 patId, db::RowStamp* stamp)
{
    auto rs = db.OpenRecordset(kSelectPat, dao::dbOpenSnapshot, dao::dbReadOnly, { patId });
    // The stamp is taken from the same recordset as the fields, so both describe one state of the
    // row. It is reset first and therefore does not keep an older row's content when the patient
    // is not found.
    if (stamp) {
        *stamp = {};
        if (!rs->Eof())
            stamp->addRow(*rs, patStampColumns());
    }
    if (rs->Eof())
        return std::nullopt;
    PatRecord r;
    r.pat_cd = patText(*rs, "pat_cd");
    r.pat_nm = patText(*rs, "pat_nm");
    r.pat_knm = patText(*rs, "pat_knm");
    // A stored value other than the listed codes loads as empty text, meaning no choice.
    r.pat_sex = patCode(*rs, "pat_sex", { QStringLiteral("1"), QStringLiteral("2") });
    r.pat_birthday = patDate(*rs, "pat_birthday");
    r.pat_zip_code = patText(*rs, "pat_zip_code");
    r.pat_address = patText(*rs, "pat_address");
    r.pat_tel = patText(*rs, "pat_tel");
    r.insr_no = patText(*rs, "insr_no");
    r.insr_nm = patText(*rs, "insr_nm");
    r.insd_no = patText(*rs, "insd_no");

    MedStatementInfo& s = r.stmt;
    s.med_sp_area = patCode(*rs, "med_sp_area", { QStringLiteral("1"), QStringLiteral("2") });
    if (s.med_sp_area == u"2")
        s.med_how_long = patText(*rs, "med_how_long");
    s.shokumu = patCode(*rs, "shokumu", { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") });
    s.bodysoul = patText(*rs, "bodysoul");
    const QStringList lines = patText(*rs, "disease").split(kPatCrLf);
    // Lines beyond the array's size are dropped, and positions without a line become empty.
    for (size_t i = 0; i < s.disease.size(); ++i)
        s.disease[i] = qsizetype(i) < lines.size() ? lines[qsizetype(i)] : QString();
    for (size_t i = 0; i < s.command.size(); ++i)
        s.command[i] = patDate(*rs, CommandColumns()[i]);
    for (size_t i = 0; i < s.spCommand.size(); ++i)
        s.spCommand[i] = patDate(*rs, SpCommandColumns()[i]);
    s.visit_start = patDate(*rs, "visit_start");
    // A stored value without a time of day reads as midnight, so the time is set to 00:00 here and
    // does not stay absent. A null leaves both date and time unset.
    if (const auto end = rs->value(QStringLiteral("visit_end")).toDate()) {
        s.visitEndDate = end->date();
        const QTime t = end->time();
        s.visitEndTime = QTime(t.hour(), t.minute(), 0);
    }
    s.facility_nm = patText(*rs, "facility_nm");
    s.doctor_nm = patText(*rs, "doctor_nm");
    // On null the record keeps its default; any stored value other than "2" becomes "1".
    const Value spDisease = rs->value(QStringLiteral("sp_disease"));
    if (!spDisease.isNull())
        s.sp_disease = spDisease.toString() == u"2" ? QStringLiteral("2") : QStringLiteral("1");
    ReadKijunKokuji(patText(*rs, "kijunkokuji2_1"), s.kijunTable, s.kijunPresence);
    s.kijunkokuji2_1_cd = NormalizeSippeiJoutaiCds(patText(*rs, "kijunkokuji2_1_cd"));

    const Value limit = rs->value(QStringLiteral("kougakuryouyouhi"));
    if (!limit.isNull())
        r.kougakuryouyouhi = limit.toCurrency();
    // A null flag counts as not hidden here, and the next save of the record writes "1" for it.
    const Value hidden = rs->value(QStringLiteral("hidden_pat"));
    r.hiddenPat = !hidden.isNull() && hidden.toString() != u"1";
    return r;
}

// Writes without a transaction or a stamp check of its own; SavePatIfUnchanged adds both. Returns
// the number of the row written.
qint32 SavePat(Database& db, const PatRecord& r, qint32 patId)
{
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT * FROM m_insd WHERE pat_id = ?"), dao::dbOpenDynaset, 0, { patId });
    // An id that no longer has a row also leads to an insert, and the returned number is then the
    // one of the new row, not the id passed in.
    const bool add = patId < 0 || rs->Eof();
    if (add)
        rs->AddNew();
    else
        rs->Edit();
    for (const auto& [column, value] : PatColumnValues(r))
        rs->setValue(column, value);
    rs->Update();
    // After an added row is updated, the recordset does not stand on it. Without this move, pat_id
    // below would not be read from the new patient.
    if (add)
        rs->setBookmark(rs->lastModified());
    const auto id = qint32(rs->value(QStringLiteral("pat_id")).toInt());
    rs->Close();
    return id;
}

// Runs the caller's own write between the stamp check and the commit. The write has to go through
// the same db to belong to this transaction.
db::StampCheck WritePatIfUnchanged(
    Database& db, qint32 patId, db::RowStamp& stamp, const std::function<void()>& write)
{
    dao::Transaction t(db, "masters/WritePatIfUnchanged");
    // On a mismatch the function leaves before write() is called, and the caller's stamp stays as
    // it was.
    if (PatStamp(db, patId) != stamp)
        return db::StampCheck::Changed;
    write();
    // Read before the commit, so the new stamp describes this write and not a later one by
    // somebody else. The caller's stamp is replaced after the commit, so a failure on the way
    // leaves it unchanged.
    db::RowStamp written = PatStamp(db, patId);
    t.commit();
    stamp = written;
    return db::StampCheck::Saved;
}

db::StampCheck SavePatIfUnchanged(Database& db, const PatRecord& r, qint32& patId, db::RowStamp& stamp)
{
    dao::Transaction t(db, "masters/SavePatIfUnchanged");
    // Has to come before SavePat, which inserts when it finds no row: a patient deleted since
    // loading would otherwise be written anew.
    if (PatStamp(db, patId) != stamp)
        return db::StampCheck::Changed;
    // A new patient's row has its number only once written: the new stamp
    // is read under it.
    const qint32 id = SavePat(db, r, patId);
    db::RowStamp written = PatStamp(db, id);
    t.commit();
    // The caller's number and stamp are set after the commit. If anything above throws, a new
    // patient still counts as unsaved for the caller.
    patId = id;
    stamp = written;
    return db::StampCheck::Saved;
}

// Unlike DeletePatientRow, this also removes the patient's rows in the listed history and
// public-expense tables, all in one transaction.
void DeletePat(Database& db, qint32 patId)
{
    dao::Transaction t(db, "masters/DeletePat");
    // Brings the table list up to date, since contains() below decides from it which tables are
    // skipped.
    db.TableDefs().Refresh();
    for (const char* table : { "m_insd", "m_nurs_stat_hist", "m_insd_pub_exp", "m_pub_exp_hist" }) {
        const QString name = QString::fromLatin1(table);
        // Databases made by this program have no m_insd_pub_exp.
        if (!db.TableDefs().contains(name))
            continue;
        db.Execute(
            QStringLiteral("DELETE FROM %1 WHERE pat_id = ?").arg(name), dao::dbFailOnError, { patId });
    }
    t.commit();
}

// An insurer number that is not in m_insr gives an empty name.
QString LookUpInsurerName(Database& db, const QString& insrNo)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT insr_nm FROM m_insr WHERE insr_no = ?"),
        dao::dbOpenSnapshot, dao::dbReadOnly, { insrNo });
    return rs->Eof() ? QString() : rs->value(0).toString();
}

// The question to put to the user when CheckPatient answers AskZeroRate.
QString ZeroRateQuestion()
{
    return QStringLiteral("被保険者番号が H で始まっているため、生保単独とみなし") + kPatCrLf
        + QStringLiteral("介護保険給付率を 0% にします。") + kPatCrLf + QStringLiteral("よろしいですか？");
}

// Stops at the first problem, so one call reports at most one of the refusals worded here. The
// caller's faults are added to, not cleared. Names and birthday come first, then the rules that
// tie the insured number to the benefit rate.
PatCheck CheckPatient(PatRecord& r, qint32 storedPatId, bool withPubExpCheck, const QDate& today,
    db::DbFaults& faults, PatField* focus, bool zeroRateAccepted)
{
    using namespace tvn::win;
    const auto refuse = [focus, &faults](const char16_t* prompt, PatField field, int icon = vbCritical,
                            const QString& title = QStringLiteral("エラー")) {
        faults.push_back({ 0, QString::fromUtf16(prompt), icon, title });
        if (focus)
            *focus = field;
        return PatCheck::Refused;
    };
    // Cleared at the start so that a field from an earlier check does not remain. It also stays
    // None when FixSeihoPubExp refuses.
    if (focus)
        *focus = PatField::None;
    if (r.pat_nm.isEmpty())
        return refuse(u"氏名を入力してください。", PatField::Nm);
    if (r.pat_knm.isEmpty())
        return refuse(u"ふりがなを入力してください。", PatField::Knm);
    if (!r.pat_birthday)
        return refuse(u"生年月日を入力してください。", PatField::Birthday);
    // A birthday equal to today passes.
    if (*r.pat_birthday > today)
        return refuse(u"生年月日が未来の日付になっています", PatField::Birthday);
    if (r.insd_no.startsWith(u'H')) {
        // This takes two calls. With a rate of 90 the first answers AskZeroRate and leaves the
        // record alone; once the user agrees, the caller repeats the check with zeroRateAccepted,
        // and the rate becomes 0 in the record, to be stored by the save. The public-expense check
        // below waits until that is settled.
        if (r.ins_rate > 0) {
            if (!zeroRateAccepted)
                return PatCheck::AskZeroRate;
            r.ins_rate = 0;
        }
        // A patient not stored yet can hold no public-expense rows: the check
        // runs from the save after the first one, for the patient saved.
        if (withPubExpCheck && storedPatId > 0 && !FixSeihoPubExp(storedPatId, false, faults))
            return PatCheck::Refused;
        return PatCheck::Passed;
    }
    // Reached only by numbers that do not start with "H", for which a rate of 0 is refused. No
    // field is named for the focus, and the message has its own icon and no title.
    if (r.ins_rate == 0)
        return refuse(u"生保単独ではないので０％以外の給付率を入力する必要があります", PatField::None,
            vbExclamation, QString());
    return PatCheck::Passed;
}

} // namespace tvn::masters
