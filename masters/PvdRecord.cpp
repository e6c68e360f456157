/*
 * Moves an office between its m_pvd row and a PvdRecord, and holds the checks and questions around
 * a save, a change of number and a deletion. fromRow and PvdColumnValues are the two directions
 * and have to agree on the codes they read and write. LoadPvd hands out a row stamp that SavePvd
 * compares with the row as it is at the save, so a row changed meanwhile is not overwritten.
 * SavePvdWithNewNumber runs SavePvd first and ChangePvdNoInTables after it, inside one
 * transaction. CheckPvdInput and the question functions only build texts from the values given;
 * the caller shows them.
 */
#include "masters/PvdRecord.h"

#include "common/DbHelpers.h"
#include "common/TextUtil.h"
#include "masters/Log.h"
#include "platform/types/Value.h"
#include "platform/win/MsgBox.h"

namespace tvn::masters {

using dao::Database;

namespace {
// The flag column of each service box; boxes 11 and 12 have none.
const char* const kSvcFlagColumns[PvdSvcCount]
    = { "svc11_flg", "svc12_flg", "svc13_flg", "svc14_flg", "svc15_flg", "svc16_flg", "svc17_flg",
          "svc21_flg", "svc22_flg", "svc23_flg", "svc31_flg", nullptr, nullptr };
// In the same box order as kSvcFlagColumns and the captions, so a new box needs an entry in each
// of them. Unlike the flags, each box has a column here, and the loops over it need no null test.
const char* const kReduceColumns[PvdSvcCount] = { "reduce11", "reduce12", "reduce13", "reduce14", "reduce15",
    "reduce16", "reduce17", "reduce21", "reduce22", "reduce23", "reduce31", "reduce43", "reduce00" };

const QString kCrLf = QStringLiteral("\r\n");

// A column the table does not have reads as an empty text instead of raising an error, so a table
// without it can still be loaded.
QString text(const dao::Recordset& rs, const char* column)
{
    const int i = rs.fieldIndex(QString::fromLatin1(column));
    return i < 0 ? QString() : rs.value(i).toString();
}

// The stored code when it is one of the group's codes, else nothing chosen.
QString code(const dao::Recordset& rs, const char* column, const QStringList& codes)
{
    const QString c = text(rs, column);
    return codes.contains(c) ? c : QString();
}

// A text of blanks alone is stored as null; any other text is stored as typed, its outer blanks
// included.
Value whenNotEmpty(const QString& s)
{
    return s.trimmed().isEmpty() ? Value() : Value(s);
}

const QStringList kOneTwoCodes { QStringLiteral("1"), QStringLiteral("2") };

PvdRecord fromRow(const dao::Recordset& rs)
{
    // Starting from a new record matters: where a column below is missing or null, the field keeps
    // the default it has there.
    PvdRecord r = NewPvdRecord();
    r.pvd_no = text(rs, "pvd_no");
    r.pvd_nm = text(rs, "pvd_nm");
    r.pvd_zip_code = text(rs, "pvd_zip_code");
    r.pvd_address = text(rs, "pvd_address");
    r.pvd_tel = text(rs, "pvd_tel");
    r.pvd_fax = text(rs, "pvd_fax");
    // One name per TAB-separated part; a trailing TAB adds no empty name.
    QString staff = text(rs, "pvd_man_nm");
    // The loop ends because CutToken shortens staff at each call. An empty name between two tabs
    // is kept, so the names stay at their positions.
    while (!staff.isEmpty())
        r.staff << CutToken(staff, QStringLiteral("\t"));
    r.owner_nm = text(rs, "owner_nm");
    r.pvd_self_flg = code(rs, "pvd_self_flg", { "1", "2", "3" });
    r.designate_type = code(rs, "designate_type", kOneTwoCodes);
    // A stored "0" is taken as area "1". Through code() it would read as nothing chosen, and
    // CheckPvdInput would then refuse the record when kaigo is set.
    const QString area = text(rs, "area_type");
    r.area_type = area == u"0" ? QStringLiteral("1")
                               : code(rs, "area_type", { "1", "2", "3", "4", "5", "6", "7", "8" });
    r.area_type_old = code(rs, "area_type_old", { "1", "2", "3", "4", "5", "6" });
    r.spArea = text(rs, "sp_area_flg") == u"2";
    r.pref_no = text(rs, "pref_no");

    // The service boxes follow from the office's kind; the stored flag columns are not read. A
    // save writes the flags anew from these boxes.
    r.svc = PvdSvcBoxesOfKind(r.pvd_self_flg);
    for (int i = 0; i < PvdSvcCount; ++i) {
        const int c = rs.fieldIndex(QString::fromLatin1(kReduceColumns[i]));
        if (c >= 0 && !rs.value(c).isNull())
            r.reduce[i] = int(rs.value(c).toInt());
    }

    r.svc13_est = code(rs, "svc13_est", { "1", "2", "3" });
    r.svc13_emergency = code(rs, "svc13_emergency", kOneTwoCodes);
    r.svc13_sp_management = code(rs, "svc13_sp_management", kOneTwoCodes);
    r.svc13_terminal = code(rs, "svc13_terminal", kOneTwoCodes);
    const int teikyou = rs.fieldIndex(QStringLiteral("svc13_teikyoutaiseikyouka"));
    // Null keeps the record's default, while any stored value other than "2" becomes "1".
    if (teikyou >= 0 && !rs.value(teikyou).isNull())
        r.svc13_teikyoutaiseikyouka
            = rs.value(teikyou).toString() == u"2" ? QStringLiteral("2") : QStringLiteral("1");
    const QString chuu = text(rs, "svc13_chuusankantiiki");
    // One digit holds two settings: bit 0 is chuusankanTiiki and bit 1 is chuusankanKibo. "2"
    // gives 0 and 1, "3" gives 1 and 1. Any other text leaves both defaults. PvdColumnValues packs
    // them the same way.
    if (chuu.size() == 1 && chuu[0] >= u'0' && chuu[0] <= u'3') {
        const int digit = chuu[0].unicode() - u'0';
        r.chuusankanTiiki = digit & 1;
        r.chuusankanKibo = (digit & 2) ? 1 : 0;
    }
    const int kango = WholeNumber<int>(Val(text(rs, "svc13_kangotaiseikyouka"))).value_or(0);
    r.svc13_kangotaiseikyouka = kango == 2 || kango == 3 ? QString::number(kango) : QStringLiteral("1");

    r.svc00_24h = code(rs, "svc00_24h", kOneTwoCodes);
    r.svc00_serious_disease = code(rs, "svc00_serious_disease", kOneTwoCodes);
    r.feeTypeRate = text(rs, "svc00_fee_type") == u"2";
    // The station code is read for kind "2" only; other kinds keep the default of a new record.
    if (r.pvd_self_flg == u"2")
        r.svc00_station_cd = text(rs, "svc00_station_cd");
    r.svc00_manager_nm = text(rs, "svc00_manager_nm");
    r.jigyoushashimei = text(rs, "jigyoushashimei");
    r.svc00_satellite = code(rs, "svc00_satellite", kOneTwoCodes);

    r.bankname = text(rs, "bankname");
    r.branchname = text(rs, "branchname");
    r.accounttype = text(rs, "accounttype");
    r.accountnumber = text(rs, "accountnumber");
    r.accountname = text(rs, "accountname");
    return r;
}

// Load, stamp and save share this query. The stamps of LoadPvd and PvdStamp can only be compared
// because both cover the same columns.
const QString kSelectPvd = QStringLiteral("SELECT * FROM m_pvd WHERE pvd_no = ?");

bool sameNo(const QString& a, const QString& b)
{
    // The engine compares texts without regard to case.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

// The captions stand in box order; a box number outside the range gives an empty text.
QString PvdSvcCaption(int box)
{
    static const char16_t* const captions[PvdSvcCount]
        = { u"訪問介護", u"訪問入浴介護", u"訪問看護", u"訪問リハ", u"通所介護", u"通所リハ", u"福祉用具貸与",
              u"短期入所生活介護", u"短期入所療養介護(老健)", u"短期入所療養介護(それ以外)",
              u"居宅療養管理指導", u"居宅介護支援/予防支援", u"訪問看護(医療保険)" };
    return box >= 0 && box < PvdSvcCount ? QString::fromUtf16(captions[box]) : QString();
}

// Kind "2" gets its three nursing and guidance boxes. Any other text, the empty one included, gets
// care planning alone.
std::array<bool, PvdSvcCount> PvdSvcBoxesOfKind(const QString& selfFlg)
{
    std::array<bool, PvdSvcCount> boxes {};
    if (selfFlg == u"2") {
        boxes[SvcHomeNursing] = boxes[SvcMedicalNursing] = boxes[SvcHomeMedicalGuidance] = true;
    } else {
        boxes[SvcCarePlanning] = true;
    }
    return boxes;
}

PvdRecord NewPvdRecord()
{
    return PvdRecord {};
}

// SavePvd writes these pairs for new and existing rows alike. Empty values are treated column by
// column: contact data goes through whenNotEmpty, codes go through StrToDbValue, and names such as
// pvd_nm are passed on as they are.
QList<std::pair<QString, Value>> PvdColumnValues(const PvdRecord& r)
{
    QList<std::pair<QString, Value>> v;
    const auto put = [&v](const char* column, const Value& value) {
        v.append({ QString::fromLatin1(column), value });
    };
    put("pvd_no", r.pvd_no);
    put("pvd_nm", r.pvd_nm);
    put("pvd_zip_code", whenNotEmpty(r.pvd_zip_code));
    put("pvd_address", whenNotEmpty(r.pvd_address));
    put("pvd_tel", whenNotEmpty(r.pvd_tel));
    put("pvd_fax", whenNotEmpty(r.pvd_fax));
    // Names up to the last one holding data; empty names inside are kept.
    QStringList staff = r.staff;
    // Only empty names at the end are dropped: "A", "", "B", "" is stored as A, two tabs and B,
    // which keeps B in third place.
    while (!staff.isEmpty() && staff.last().isEmpty())
        staff.removeLast();
    put("pvd_man_nm", staff.join(u'\t'));
    put("owner_nm", r.owner_nm);
    put("pvd_self_flg", StrToDbValue(r.pvd_self_flg));
    put("designate_type", StrToDbValue(r.designate_type));
    put("area_type_old", StrToDbValue(r.area_type_old));
    put("area_type", StrToDbValue(r.area_type));
    put("sp_area_flg", r.spArea ? "2" : "1");
    for (int i = 0; i < PvdSvcCount; ++i)
        if (kSvcFlagColumns[i])
            put(kSvcFlagColumns[i], r.svc[i] ? "2" : "1");
    // The boxes without an entry in kSvcFlagColumns are not covered by the loop. svc43_flg is "2"
    // whatever the boxes say, and svc00_flg follows the home-nursing box.
    put("svc43_flg", "2");
    put("svc00_flg", r.svc[SvcHomeNursing] ? "2" : "1");
    put("svc13_est", StrToDbValue(r.svc13_est));
    put("svc13_emergency", StrToDbValue(r.svc13_emergency));
    put("svc13_sp_management", StrToDbValue(r.svc13_sp_management));
    put("svc13_terminal", StrToDbValue(r.svc13_terminal));
    // The three svc13 settings below are stored only with kaigo and are null without it. The
    // prefecture also has two sources: with kaigo it is the start of the office number
    // ("1312345678" gives "13"), otherwise the number entered for it.
    if (r.kaigo) {
        put("svc13_teikyoutaiseikyouka", r.svc13_teikyoutaiseikyouka == u"2" ? "2" : "1");
        // Packs the two settings into the digit that fromRow takes apart: both set gives "3",
        // chuusankanKibo alone "2". A value other than 1 counts as not set.
        put("svc13_chuusankantiiki",
            QString::number((r.chuusankanTiiki == 1 ? 1 : 0) + (r.chuusankanKibo == 1 ? 2 : 0)));
        const QString& k = r.svc13_kangotaiseikyouka;
        put("svc13_kangotaiseikyouka", k == u"2" || k == u"3" ? k : QStringLiteral("1"));
        put("pref_no", r.pvd_no.left(2));
    } else {
        put("svc13_teikyoutaiseikyouka", Value());
        put("svc13_chuusankantiiki", Value());
        put("svc13_kangotaiseikyouka", Value());
        put("pref_no", r.pref_no);
    }
    put("svc00_24h", StrToDbValue(r.svc00_24h));
    put("svc00_serious_disease", StrToDbValue(r.svc00_serious_disease));
    put("svc00_fee_type", r.feeTypeRate ? "2" : "1");
    put("svc00_station_cd", r.svc00_station_cd);
    put("svc00_manager_nm", r.svc00_manager_nm);
    put("jigyoushashimei", r.jigyoushashimei);
    put("svc00_satellite", StrToDbValue(r.svc00_satellite));
    for (int i = 0; i < PvdSvcCount; ++i)
        put(kReduceColumns[i], r.reduce[i]);
    put("bankname", r.bankname);
    put("branchname", r.branchname);
    put("accounttype", r.accounttype);
    put("accountnumber", r.accountnumber);
    put("accountname", r.accountname);
    return v;
}

// Looks at the first row of m_user_fac_type only; an empty table answers false.
bool IsCareManagementDatabase(Database& db)
{
    auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM m_user_fac_type"), dao::dbOpenSnapshot);
    return !rs->Eof() && Val(rs->value(QStringLiteral("fac_type")).toString()) == 2;
}

std::optional<PvdRecord> LoadPvd(Database& db, const QString& pvdNo, db::RowStamp* stamp)
{
    auto rs = db.OpenRecordset(kSelectPvd, dao::dbOpenSnapshot, 0, { pvdNo });
    // The stamp is taken from the same recordset that fills the record, so the two cannot describe
    // different states of the row. It is cleared first, so a missing office leaves a stamp without
    // rows and not the one of an earlier load.
    if (stamp) {
        *stamp = {};
        if (!rs->Eof())
            stamp->addRow(*rs);
    }
    if (rs->Eof())
        return std::nullopt;
    return fromRow(*rs);
}

db::RowStamp PvdStamp(Database& db, const QString& pvdNo)
{
    return db::RowStamp::Read(db, kSelectPvd, { pvdNo });
}

QStringList OwnPvdNos(Database& db)
{
    QStringList nos;
    auto rs = db.OpenRecordset(
        QStringLiteral("SELECT pvd_no FROM m_pvd WHERE pvd_self_flg = '2'"), dao::dbOpenSnapshot);
    for (; !rs->Eof(); rs->MoveNext())
        nos << rs->value(0).toString();
    return nos;
}

// The checks and the write share one transaction. An originalNo of nullopt means a new office; a
// number other than originalNo means the office is stored again under the new number, and its
// former row stays until ChangePvdNoInTables deletes it.
PvdSaveResult SavePvd(
    Database& db, const PvdRecord& r, const std::optional<QString>& originalNo, const db::RowStamp& loaded)
{
    dao::Transaction t(db, "masters/SavePvd");
    if (originalNo && PvdStamp(db, *originalNo) != loaded)
        return PvdSaveResult::Changed;
    // The screen offers a new own office only when none is stored: one
    // stored now was stored by another PC meanwhile.
    if (!originalNo && r.pvd_self_flg == u"2" && !OwnPvdNos(db).isEmpty())
        return PvdSaveResult::Changed;
    // This looks for the number about to be stored, not the original one. With original A and new
    // number B, a row found here is another office's, and the save answers NumberTaken.
    auto rs = db.OpenRecordset(kSelectPvd, dao::dbOpenDynaset, 0, { r.pvd_no });
    const bool sameRow = originalNo && sameNo(*originalNo, r.pvd_no);
    if (!sameRow && !rs->Eof())
        return PvdSaveResult::NumberTaken;
    if (sameRow && !rs->Eof()) {
        rs->Edit();
    } else {
        rs->AddNew();
        // A changed number starts from a copy of the stored row, so the
        // columns this screen does not show go with the office.
        if (originalNo) {
            auto old = db.OpenRecordset(kSelectPvd, dao::dbOpenSnapshot, 0, { *originalNo });
            if (!old->Eof())
                for (int i = 0; i < old->fieldCount(); ++i)
                    rs->setValue(old->fieldName(i), old->value(i));
        }
    }
    // The record's values are set after the copy so that they win over the copied ones; the other
    // way round the old pvd_no would come back.
    for (const auto& [column, value] : PvdColumnValues(r))
        rs->setValue(column, value);
    rs->Update();
    rs->Close();
    t.commit();
    return PvdSaveResult::Saved;
}

// The tables whose pvd_no follows a changed office number. m_pvd is not among them, because its
// row under the new number is stored beforehand and the former one is deleted. A further table
// that refers to offices by pvd_no has to be added here, or its rows keep the former number.
const QStringList& PvdNoTables()
{
    static const QStringList tables { "f10", "m_facility", "npb_base", "npb_dtl", "npb_em_tr", "npb_nah",
        "npb_sp_tr", "npb_sum", "present_mng_header", "print_work01", "r_nib_header", "svc_dtl",
        "svc_dtl_temp_p", "svc_dtl_temp_r", "t_bill_cover_all", "t_bill_for_pat", "t_med_bill_detail",
        "t_med_bill_header", "t_monthly_svc_plan", "t_svc_ptn", "t_svc_result", "t_weekly_svc_plan",
        "w_print_queue" };
    return tables;
}

void ChangePvdNoInTables(Database& db, const QString& former, const QString& newNo)
{
    // The same number would only delete the office it names.
    if (sameNo(former, newNo))
        return;
    dao::Transaction t(db, "masters/ChangePvdNoInTables");
    dao::TableDefList& defs = db.TableDefs();
    defs.Refresh();
    for (const QString& table : PvdNoTables()) {
        // A database need not have all of these tables, nor the column in each; those without are
        // passed over so that the UPDATE does not fail and stop the whole change.
        if (!defs.contains(table) || !defs[table].Fields().contains(QStringLiteral("pvd_no")))
            continue;
        // The table name is one of the fixed names above.
        db.Execute(QStringLiteral("UPDATE %1 SET pvd_no = ? WHERE pvd_no = ?").arg(table), dao::dbFailOnError,
            { newNo, former });
    }
    // The row under the new number must be stored before this runs, since nothing here creates it;
    // SavePvdWithNewNumber sees to that.
    db.Execute(QStringLiteral("DELETE FROM m_pvd WHERE pvd_no = ?"), dao::dbFailOnError, { former });
    t.commit();
}

PvdSaveResult SavePvdWithNewNumber(
    Database& db, const PvdRecord& r, const QString& storedNo, const db::RowStamp& loaded)
{
    // This transaction encloses those of SavePvd and ChangePvdNoInTables, so that the new row and
    // the moved references are committed together.
    dao::Transaction t(db, "masters/SavePvdWithNewNumber");
    // The number moves only from the one own office this screen loaded.
    const QStringList own = OwnPvdNos(db);
    if (own.size() != 1 || !sameNo(own[0], storedNo))
        return PvdSaveResult::Changed;
    // With storedNo as the original number, SavePvd checks the stamp and copies the row to the new
    // number. If the number is in fact the same, it edits the row, and ChangePvdNoInTables then
    // returns at once.
    if (const PvdSaveResult saved = SavePvd(db, r, storedNo, loaded); saved != PvdSaveResult::Saved)
        return saved;
    ChangePvdNoInTables(db, storedNo, r.pvd_no);
    t.commit();
    return PvdSaveResult::Saved;
}

PvdUse IsPvdInUse(Database& db, const QString& pvdNo)
{
    static const char* const counts[] = { "SELECT COUNT(*) FROM t_svc_result WHERE pvd_no = ?",
        "SELECT COUNT(*) FROM t_monthly_svc_plan WHERE pvd_no = ?",
        "SELECT COUNT(*) FROM t_weekly_svc_plan WHERE pvd_no = ?",
        "SELECT COUNT(*) FROM m_insd WHERE planner_no = ?" };
    // References are added up over the three service tables and the patients' planner_no; only
    // whether the sum is above 0 counts.
    qint64 sum = 0;
    try {
        for (const char* sql : counts) {
            auto rs = db.OpenRecordset(QString::fromLatin1(sql), dao::dbOpenSnapshot, 0, { pvdNo });
            if (!rs->Eof())
                sum += rs->value(0).toInt();
        }
    } catch (const std::exception& e) {
        qCWarning(lcMasters) << "counting the references of office" << pvdNo << "failed:" << e.what();
        const auto* daoError = dynamic_cast<const dao::Error*>(&e);
        // A failed count also answers false, but with the error's text beside it. The caller has
        // to look at the text before taking false to mean that the office is unused.
        return { false, daoError ? daoError->description() : QString::fromUtf8(e.what()) };
    }
    return { sum > 0, {} };
}

// Deletes the office and its facilities without looking for rows that refer to it; IsPvdInUse
// answers that question.
void DeletePvd(Database& db, const QString& pvdNo)
{
    dao::Transaction t(db, "masters/DeletePvd");
    db.Execute(QStringLiteral("DELETE FROM m_pvd WHERE pvd_no = ?"), dao::dbFailOnError, { pvdNo });
    // Databases before the facility table have no facilities to delete.
    db.TableDefs().Refresh();
    if (db.TableDefs().contains(QStringLiteral("m_facility")))
        db.Execute(QStringLiteral("DELETE FROM m_facility WHERE pvd_no = ?"), dao::dbFailOnError, { pvdNo });
    t.commit();
}

// Stops at the first problem, so the order here is the order in which the clerk meets the
// messages. What is required depends on kaigo: with it the business type, area and office number,
// without it only the prefecture number after the two common checks.
PvdCheck CheckPvdInput(const PvdRecord& r)
{
    const auto refuse = [](const char16_t* prompt, PvdField focus, const char16_t* title = u"エラー") {
        return PvdCheck { false, QString::fromUtf16(prompt), QString::fromUtf16(title), win::vbCritical,
            focus };
    };
    if (AnsiLenB(r.pvd_nm) == 0)
        return refuse(u"事業所名を入力してください。", PvdField::Nm);
    if (r.pvd_self_flg.isEmpty())
        return refuse(u"自事業所区分を選択してください。", PvdField::SelfFlg);
    if (r.kaigo) {
        if (r.designate_type.isEmpty())
            return refuse(u"事業区分を選択してください。", PvdField::DesigType);
        if (r.area_type.isEmpty())
            return refuse(u"地域区分を選択してください。", PvdField::AreaType);
        // Ten single-byte characters pass at once. A blank number is refused, while a short one
        // such as "13123" leads to a box with OK and Cancel instead of a plain refusal.
        if (AnsiLenB(r.pvd_no) >= 10)
            return {};
        if (r.pvd_no.trimmed().isEmpty())
            return refuse(u"事業所番号を入力してください", PvdField::No);
        return { true, QStringLiteral("事業所番号が10桁ではありません"), QStringLiteral("エラー"),
            win::vbCritical | win::vbOKCancel, PvdField::No };
    }
    if (r.pref_no.size() == 2)
        return {};
    return refuse(u"都道府県番号を入力してください。", PvdField::PrefNo, u"入力エラー");
}

PvdCheck WarnBlankPvdItems(const PvdRecord& r, bool stationCdEnabled, bool medicalEnabled)
{
    QStringList items;
    PvdField first = PvdField::None;
    // Gathers each blank item into one question and remembers the first one for the focus. An item
    // whose field is disabled is not reported, as the clerk could not fill it in.
    const auto collect = [&](bool enabled, const QString& value, const char16_t* item, PvdField field) {
        if (!enabled || !value.trimmed().isEmpty())
            return;
        items << QString::fromUtf16(item);
        if (first == PvdField::None)
            first = field;
    };
    collect(stationCdEnabled, r.svc00_station_cd, u"・ステーションコード", PvdField::StationCd);
    collect(medicalEnabled, r.jigyoushashimei, u"・事業者氏名", PvdField::JigyoushaShimei);
    collect(medicalEnabled, r.svc00_manager_nm, u"・管理者氏名", PvdField::ManagerNm);
    if (items.isEmpty())
        return {};
    // The sentence ends with a line break and each item begins with one, which leaves an empty
    // line between the sentence and the list.
    QString prompt = QStringLiteral("以下の項目が空欄です。このまま登録してよろしいですか？") + kCrLf;
    for (const QString& item : items)
        prompt += kCrLf + item;
    return { false, prompt, QStringLiteral("未入力項目"), win::vbQuestion | win::vbYesNo, first };
}

PvdSaveQuestion PvdSaveQuestionFor(int mode, const QString& pvdNo, int selfFlag, const QString& numberField)
{
    if (mode == 1)
        return { QStringLiteral("事業所データを追加しますか？") };
    // Both an empty number and "0" stand for an office without a number. If such an own office
    // (selfFlag 2) is given "1312345678", the question is the one about changing past data, marked
    // by true; an office that already has a number gets the plain update question.
    const bool noNumberYet = pvdNo.isEmpty() || pvdNo == u"0";
    if (noNumberYet && selfFlag == 2 && !numberField.isEmpty() && !sameNo(pvdNo, numberField))
        return { QStringLiteral("介護サービスの提供を開始するため、") + kCrLf
                + QStringLiteral("過去のデータの事業所番号を変更します。") + kCrLf
                + QStringLiteral("よろしいですか？"),
            true };
    return { QStringLiteral("事業所データを更新しますか？") };
}

QString RemovedServicesQuestion(
    const std::array<bool, PvdSvcCount>& loaded, const std::array<bool, PvdSvcCount>& now)
{
    QString list;
    int found = 0;
    for (int i = 0; i < PvdSvcCount; ++i) {
        // Only a box that was on when loaded and is off now is listed; added services raise no
        // question.
        if (!loaded[i] || now[i])
            continue;
        list += u' ' + PvdSvcCaption(i) + u',';
        if (++found % 3 == 0)
            list += kCrLf;
    }
    if (found == 0)
        return {};
    // The list is cut from its end: after three names it is " A, B, C," and a line break, so the
    // break has to go before the last comma can.
    if (list.endsWith(kCrLf))
        list.chop(kCrLf.size());
    list.chop(1);
    return QStringLiteral("この事業所の下記のサービスが提供されなくなります。") + kCrLf + kCrLf + list + kCrLf
        + kCrLf + QStringLiteral("これらのサービスを受けている利用者がいる場合は注意してください。") + kCrLf
        + QStringLiteral("このまま登録しますか？");
}

QList<PvdListRow> LoadPvdList(Database& db, const QString& number, const QString& name)
{
    QString sql = QStringLiteral("SELECT svc00_station_cd, pvd_no, pvd_nm, pvd_self_flg FROM m_pvd");
    QStringList conds;
    QList<Value> params;
    if (!number.isEmpty()) {
        // The OR has no brackets of its own around it; the join below supplies them, so that a
        // name condition applies to both halves. The number is added twice because parameters are
        // matched to the question marks by position.
        conds << QStringLiteral("(pvd_no = ?) OR (svc00_station_cd = ?)");
        params << number << number;
    }
    if (!name.isEmpty()) {
        // The last argument 1 makes InStr compare as text, without regard to case, and a match
        // anywhere in the name counts. Characters such as * are searched for literally, unlike
        // with LIKE.
        conds << QStringLiteral("InStr(1, pvd_nm, ?, 1) > 0");
        params << name;
    }
    // With neither number nor name there is no WHERE, and all offices are listed. The query sets
    // no order of its own.
    if (!conds.isEmpty())
        sql += QStringLiteral(" WHERE (") + conds.join(QStringLiteral(") AND (")) + u')';
    QList<PvdListRow> rows;
    auto rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, 0, params);
    for (; !rs->Eof(); rs->MoveNext())
        rows.append({ rs->value(0).toString(), rs->value(1).toString(), rs->value(2).toString(),
            rs->value(3).toString() });
    return rows;
}

// A kind that is empty or not one of the three codes shows as "?", so such a row still stands out
// in the list.
QString PvdKindText(const QString& selfFlg)
{
    if (selfFlg == u"1")
        return QStringLiteral("居宅支援");
    if (selfFlg == u"2")
        return QStringLiteral("自(訪問看護)");
    if (selfFlg == u"3")
        return QStringLiteral("予防支援");
    return QStringLiteral("?");
}

} // namespace tvn::masters
