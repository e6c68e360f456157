/*
 * Checks how a patient's master row is validated, written, read back and deleted, together with
 * the care-level and medical-insurance history rows that hang on the patient number. The database
 * tests write through the same functions as the program and then read single columns with plain
 * SQL, so a mistake made alike in saving and loading still shows. History rows need an owner, so
 * the tests that write them save a minimal patient first and pass its number on. Rules that depend
 * on values alone, such as default periods, default shares and code lists, are called directly
 * without a row.
 */
#include "masters/CareLevelRows.h"
#include "masters/MedInsRows.h"
#include "masters/NursStatLookups.h"
#include "masters/PatRecord.h"
#include "masters/SippeiJoutaiCd.h"
#include "tests/masters/MastersTest.h"
#include "tests/support/NoFaults.h"

#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;
using win::ScriptedMessages;

namespace {

// Fixture for the patient row: save writes a record, column reads one stored cell, and minimal
// gives a record that passes the required-field checks.
class PatRecordTest : public MastersTest {
protected:
    // Reads one cell of the patient row. A missing row gives the text "<no row>", so that it
    // cannot be mistaken for a null column. The column name is spliced into the SQL, because a
    // parameter can stand for a value but not for a name; the patient number is bound.
    Value column(qint32 patId, const char* col)
    {
        auto rs = conn->OpenRecordset(
            QStringLiteral("SELECT %1 FROM m_insd WHERE pat_id = ?").arg(QLatin1String(col)),
            dao::dbOpenSnapshot, 0, { patId });
        return rs->Eof() ? Value(QStringLiteral("<no row>")) : rs->value(0);
    }
    qint32 save(const PatRecord& r, qint32 patId = -1)
    {
        // The stamp is read just before the save, so nothing can have changed in between and the
        // result must be Saved. For a new patient patId is -1, and the call replaces id with the
        // number given to the row.
        db::RowStamp stamp = PatStamp(*conn, patId);
        qint32 id = patId;
        EXPECT_EQ(SavePatIfUnchanged(*conn, r, id, stamp), db::StampCheck::Saved);
        return id;
    }
    // Fills just the name, the reading and the birthday, the three fields that CheckPatient
    // refuses to leave empty. Tests change a copy of this record to isolate one field at a time.
    static PatRecord minimal(const char* name = "訪問 花子")
    {
        PatRecord r;
        r.pat_nm = QString::fromUtf8(name);
        r.pat_knm = QStringLiteral("ほうもん はなこ");
        r.pat_birthday = QDate(1940, 2, 29);
        return r;
    }
};

// The last argument is the minute. Seconds are left at zero because the stored visit end is kept
// to the minute.
Value dateTime(int y, int m, int d, int h, int n)
{
    return Value(DateTime::fromDateTime(QDate(y, m, d), QTime(h, n)));
}

} // namespace

TEST(SippeiJoutaiCd, NormalizeKeepsTwoDigitCodesInTheirOrder)
{
    // Pieces are split at blanks, and those that are not exactly two digits fall out: 1, 123 and
    // ab. The repeated 01 is kept twice and 45 stays in front, so the result is neither sorted nor
    // made unique.
    EXPECT_EQ(NormalizeSippeiJoutaiCds(QStringLiteral(" 45  1 123 ab 01 01 ")), QStringLiteral("45 01 01"));
    EXPECT_EQ(NormalizeSippeiJoutaiCds(QString()), QString());
    EXPECT_EQ(NormalizeSippeiJoutaiCds(QStringLiteral("９１ 91")), QStringLiteral("91"))
        << "full-width digits are not codes";
    const QList<SippeiJoutai>& t = SippeiJoutaiTable();
    ASSERT_EQ(t.size(), 39);
    // A code is not a position in the table: 01 is entry 0, but 45 is entry 24. The names are
    // joined by one space in the order of the codes given.
    EXPECT_EQ(SippeiJoutaiNames({ "01", "45" }), t[0].name + u' ' + t[24].name);
    EXPECT_EQ(t[24].code, QStringLiteral("45"));
    EXPECT_TRUE(t[8].fullName().startsWith(QStringLiteral("パーキンソン病関連疾患（進行性核上性麻痺")));
    EXPECT_EQ(t[38].table, QStringLiteral("他"));
}

// Every field the record holds, saved and read back column by column.
TEST_F(PatRecordTest, AFilledPatientIsStoredInTheFormsOfTheRow)
{
    PatRecord r = minimal();
    r.pat_cd = QStringLiteral("0012");
    r.pat_sex = QStringLiteral("2");
    r.pat_zip_code = QStringLiteral("1600023");
    r.pat_address = QStringLiteral("東京都新宿区西新宿1-1");
    r.pat_tel = QStringLiteral("03-1234-5678");
    r.hiddenPat = true;
    r.insr_no = QStringLiteral("131011");
    r.insr_nm = QStringLiteral("千代田区");
    r.insd_no = QStringLiteral("0000123456");
    r.ins_rate = 80;
    r.planner = QStringLiteral("1");
    r.planner_no = QStringLiteral("1370000001");
    r.planner_nm = QStringLiteral("居宅センター");
    r.ins_self_flg = QStringLiteral("4");
    r.med_insr_no = QStringLiteral("39131015");
    r.med_insr_nm = QStringLiteral("東京都後期高齢者医療広域連合");
    r.med_insd_no = QStringLiteral("12345678");
    r.med_valid_thru = QDate(2025, 7, 31);
    r.med_ins_type = QStringLiteral("10");
    r.med_ins_rate = QStringLiteral("9");
    r.kougakuryouyouhi = Currency::fromInt(18000);
    MedStatementInfo& s = r.stmt;
    s.med_sp_area = QStringLiteral("2");
    s.med_how_long = QStringLiteral("片道40分");
    s.shokumu = QStringLiteral("3");
    s.bodysoul = QStringLiteral("安定");
    // The four slots are stored in one column, joined by line breaks, and empty slots keep their
    // place. The expected text therefore has an empty line between the two names and a line break
    // at the end.
    s.disease = { QStringLiteral("脳梗塞"), QString(), QStringLiteral("高血圧"), QString() };
    // Slots of the two arrays map to separate date columns: command 0 is command_start and 3 is
    // command_end_m, while spCommand 1 is sp_command_end and 7 is sp_command_end2_m. Unset slots
    // such as command_end are stored as null.
    s.command[0] = QDate(2024, 4, 1);
    s.command[3] = QDate(2024, 9, 30);
    s.spCommand[1] = QDate(2024, 5, 14);
    s.spCommand[7] = QDate(2024, 6, 30);
    s.visit_start = QDate(2024, 4, 2);
    s.visitEndDate = QDate(2024, 12, 24);
    // The 31 seconds are there to be lost: the row is expected to hold 15:45, and loading gives
    // 15:45:00.
    s.visitEndTime = QTime(15, 45, 31);
    s.facility_nm = QStringLiteral("中央病院");
    s.doctor_nm = QStringLiteral("医師 一郎");
    s.sp_disease = QStringLiteral("2");
    // Table and presence are stored together as two digits, so 4 and 1 become "41" in
    // kijunkokuji2_1.
    s.kijunTable = 4;
    s.kijunPresence = 1;
    s.kijunkokuji2_1_cd = QStringLiteral("45 01");
    const qint32 id = save(r);
    ASSERT_GT(id, 0);

    // Expected values carry their type: the medical share is typed as the text "9" but stored as
    // the number 9. The columns zaisousin and sp_medicine have no source in the record above and
    // still get "1", while ins_family and nurs_stat stay null.
    const struct {
        const char* col;
        Value expected;
    } cases[] = {
        { "pat_cd", "0012" },
        { "pat_nm", "訪問 花子" },
        { "pat_sex", "2" },
        { "pat_birthday", date("1940-02-29") },
        { "pat_zip_code", "1600023" },
        { "hidden_pat", "2" },
        { "insr_no", "131011" },
        { "insd_no", "0000123456" },
        { "ins_rate", 80 },
        { "planner", "1" },
        { "planner_no", "1370000001" },
        { "planner_nm", "居宅センター" },
        { "ins_self_flg", "4" },
        { "ins_family", Value() },
        { "med_insr_no", "39131015" },
        { "med_valid_thru", date("2025-07-31") },
        { "med_ins_type", "10" },
        { "med_ins_rate", 9 },
        { "kougakuryouyouhi", Currency::fromInt(18000) },
        { "med_sp_area", "2" },
        { "med_how_long", "片道40分" },
        { "shokumu", "3" },
        { "disease", "脳梗塞\r\n\r\n高血圧\r\n" },
        { "command_start", date("2024-04-01") },
        { "command_end", Value() },
        { "command_end_m", date("2024-09-30") },
        { "sp_command_end", date("2024-05-14") },
        { "sp_command_end2_m", date("2024-06-30") },
        { "visit_start", date("2024-04-02") },
        { "visit_end", dateTime(2024, 12, 24, 15, 45) },
        { "facility_nm", "中央病院" },
        { "sp_disease", "2" },
        { "kijunkokuji2_1", "41" },
        { "kijunkokuji2_1_cd", "45 01" },
        { "zaisousin", "1" },
        { "sp_medicine", "1" },
        { "nurs_stat", Value() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(column(id, c.col), c.expected)
            << c.col << ": " << column(id, c.col).toString().toStdString();

    // Loading gives back what the screen shows of the row; the saved-only
    // columns come from the history rows instead.
    const std::optional<PatRecord> back = LoadPat(*conn, id);
    ASSERT_TRUE(back);
    PatRecord shown = r;
    // No history row was added for this patient, so the share comes back as 90 although 80 was
    // stored, and the planner and medical insurance fields come back empty.
    shown.ins_rate = 90;
    shown.planner = shown.planner_no = shown.planner_nm = QString();
    shown.ins_self_flg = shown.med_insr_no = shown.med_insr_nm = shown.med_insd_no = QString();
    shown.med_valid_thru.reset();
    shown.med_ins_type = shown.med_ins_rate = QString();
    shown.stmt.visitEndTime = QTime(15, 45, 0);
    EXPECT_TRUE(*back == shown);
}

// A cleared screen with a name, reading and birthday: null where the row
// says empty to null, empty texts and fixed values elsewhere.
TEST_F(PatRecordTest, AnEmptyPatientStoresNullsEmptyTextsAndTheFixedValues)
{
    const qint32 id = save(minimal());
    // For these columns an empty field must become null. The next group stores an empty text
    // instead, so code that reads the row has to tell the two apart.
    for (const char* col : { "pat_sex", "pat_zip_code", "pat_address", "pat_tel", "insr_no", "insr_nm",
             "insd_no", "planner", "ins_self_flg", "med_insr_no", "med_insr_nm", "med_insd_no",
             "med_valid_thru", "med_ins_type", "med_ins_rate", "kougakuryouyouhi", "med_sp_area",
             "med_how_long", "command_start", "visit_start", "visit_end" })
        EXPECT_TRUE(column(id, col).isNull()) << col << ": " << column(id, col).toString().toStdString();
    for (const char* col : { "pat_cd", "bodysoul", "facility_nm", "doctor_nm", "shokumu", "planner_no",
             "planner_nm", "kijunkokuji2_1_cd" })
        EXPECT_EQ(column(id, col), Value(QString())) << col;
    // Four empty slots still leave the three line breaks between them.
    EXPECT_EQ(column(id, "disease"), Value("\r\n\r\n\r\n"));
    // An untouched record has table 3 and presence 2, the same pair that ReadKijunKokuji falls
    // back to for a text it cannot read.
    EXPECT_EQ(column(id, "kijunkokuji2_1"), Value("32"));
    EXPECT_EQ(column(id, "ins_rate"), Value(90));
    EXPECT_EQ(column(id, "hidden_pat"), Value("1"));
    EXPECT_EQ(column(id, "sp_disease"), Value("1"));
}

TEST_F(PatRecordTest, LoadingReadsStoredFormsAsTheScreenShowsThem)
{
    const qint32 id = save(minimal());
    // Writes forms that a save would not produce, past the save code, to see how loading copes:
    // five disease lines, an unknown sex, a null hidden flag, a visit end without a time and a
    // code list with stray blanks.
    exec(
        QStringLiteral("UPDATE m_insd SET disease = ?, kijunkokuji2_1 = ?, pat_sex = '3', hidden_pat = NULL, "
                       "visit_end = ?, med_sp_area = '1', med_how_long = 'x', sp_disease = '9', "
                       "kijunkokuji2_1_cd = ' 45  1 01' WHERE pat_id = ?"),
        { "a\r\nb\r\nc\r\nd\r\ne", "41", date("2024-03-31"), id });
    PatRecord r = *LoadPat(*conn, id);
    // There are four slots, so the fifth stored line, e, is dropped on loading.
    EXPECT_EQ(r.stmt.disease, (std::array<QString, 4> { "a", "b", "c", "d" }));
    EXPECT_EQ(r.stmt.kijunTable, 4);
    EXPECT_EQ(r.stmt.kijunPresence, 1);
    EXPECT_EQ(r.pat_sex, QString());
    // A null flag loads as not hidden here, whereas the search of the patient chooser counts the
    // same null as hidden.
    EXPECT_FALSE(r.hiddenPat);
    EXPECT_EQ(r.stmt.visitEndDate, QDate(2024, 3, 31));
    // A stored date without a time reads as midnight.
    EXPECT_EQ(r.stmt.visitEndTime, QTime(0, 0));
    EXPECT_EQ(r.stmt.med_how_long, QString()) << "the text beside 有 shows only for 2";
    // The unknown value 9 falls back to "1", the same value that an empty patient stores.
    EXPECT_EQ(r.stmt.sp_disease, QStringLiteral("1"));
    EXPECT_EQ(r.stmt.kijunkokuji2_1_cd, QStringLiteral("45 01"));

    // The first digit is the table and the second the presence, so "21" gives 2 and 1. Texts that
    // do not form such a pair, here "5", "x" and the empty text, give 3 and 2.
    for (const auto& [stored, table, presence] : { std::tuple { "5", 3, 2 }, { "", 3, 2 }, { "21", 2, 1 },
             { "12", 1, 2 }, { "31", 3, 1 }, { "x", 3, 2 } }) {
        int t = 0, p = 0;
        ReadKijunKokuji(QString::fromLatin1(stored), t, p);
        EXPECT_EQ(std::pair(t, p), std::pair(table, presence)) << stored;
    }

    exec(QStringLiteral("UPDATE m_insd SET hidden_pat = '0' WHERE pat_id = ?"), { id });
    EXPECT_TRUE(LoadPat(*conn, id)->hiddenPat) << "any stored value other than 1 ticks";
    EXPECT_FALSE(LoadPat(*conn, id + 1));

    // No 特地加算 chosen: the stored choice stays.
    r = *LoadPat(*conn, id);
    // Loading has already blanked med_how_long, because the stored choice is 1 and not 2. The save
    // must therefore leave both columns alone when no choice is set, or the stored "x" would be
    // overwritten with nothing.
    r.stmt.med_sp_area.clear();
    save(r, id);
    EXPECT_EQ(column(id, "med_sp_area"), Value("1"));
    EXPECT_EQ(column(id, "med_how_long"), Value("x"));
}

// Saving twice updates the one row; columns the screen does not write keep
// their values. A deleted patient's number is never given again.
TEST_F(PatRecordTest, NumbersAreNeverReusedAndUpdatesKeepOtherColumns)
{
    const qint32 first = save(minimal("一"));
    const qint32 second = save(minimal("二"));
    EXPECT_EQ(second, first + 1);
    // These two columns are not written by the patient save. They are set by hand so that the
    // update below can be seen to leave them as they were.
    exec(QStringLiteral("UPDATE m_insd SET nurs_stat = '23', dead_time = ? WHERE pat_id = ?"),
        { date("2024-01-02"), second });
    PatRecord r = minimal("二郎");
    EXPECT_EQ(save(r, second), second);
    EXPECT_EQ(column(second, "pat_nm"), Value("二郎"));
    EXPECT_EQ(column(second, "nurs_stat"), Value("23"));
    EXPECT_EQ(column(second, "dead_time"), date("2024-01-02"));

    addPubExp(second, 1201, nullptr, nullptr);
    exec(QStringLiteral("INSERT INTO m_nurs_stat_hist (pat_id, nurs_stat) VALUES (?, '21')"), { second });
    exec(QStringLiteral("INSERT INTO m_med_ins_hist (pat_id, med_ins_rate) VALUES (?, 7)"), { second });
    // DeletePat takes the care-level and public expense rows along with the patient row.
    // DeletePatientRow, used by the patient chooser, removes the patient row alone.
    DeletePat(*conn, second);
    for (const char* table : { "m_insd", "m_nurs_stat_hist", "m_pub_exp_hist" }) {
        auto rs = conn->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE pat_id = ?").arg(table),
            dao::dbOpenSnapshot, 0, { second });
        EXPECT_EQ(rs->value(0).toInt(), 0) << table;
    }
    // Counts without a patient number, which works because this test added just one medical row.
    auto med
        = conn->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM m_med_ins_hist"), dao::dbOpenSnapshot);
    EXPECT_EQ(med->value(0).toInt(), 1) << "the medical history stays";

    // second was the highest number and is now free, yet the next patient gets second + 1. The
    // unknown number 999 is not taken over either: that save adds a row numbered second + 2.
    EXPECT_EQ(save(minimal("三")), second + 1);
    // A patient number that names no row adds a row.
    EXPECT_EQ(save(minimal("四"), 999), second + 2);
}

TEST_F(PatRecordTest, InsurerNamesAreLookedUpByTheWholeNumber)
{
    // The second insurer has a row but a null name, which must read as an empty text, just like a
    // number that is not found.
    exec(QStringLiteral(
        "INSERT INTO m_insr (insr_no, insr_nm) VALUES ('131011', '千代田区'), ('131029', NULL)"));
    EXPECT_EQ(LookUpInsurerName(*conn, QStringLiteral("131011")), QStringLiteral("千代田区"));
    EXPECT_EQ(LookUpInsurerName(*conn, QStringLiteral("131029")), QString());
    // Wildcards and quotes in the typed number are compared as plain characters, so none of these
    // texts may find the insurer 131011.
    for (const char* typed : { "13%", "1310_1", "*", "131011' OR '1'='1", "" })
        EXPECT_EQ(LookUpInsurerName(*conn, QString::fromLatin1(typed)), QString()) << typed;
}

TEST_F(PatRecordTest, ChecksRefuseInOrderWithTheirMessagesAndFields)
{
    const QDate today(2024, 6, 17);
    // Each case changes one thing in a record that would otherwise pass, so the message and the
    // field to focus can come from that change alone. The birthday may be today but not later, and
    // a rate of 0 is refused while 10 passes.
    const struct {
        const char* name;
        std::function<void(PatRecord&)> change;
        const char* message; // nullptr: passes
        PatField focus;
    } cases[] = {
        { "name", [](PatRecord& r) { r.pat_nm.clear(); }, "氏名を入力してください。", PatField::Nm },
        { "reading", [](PatRecord& r) { r.pat_knm.clear(); }, "ふりがなを入力してください。", PatField::Knm },
        { "no birthday", [](PatRecord& r) { r.pat_birthday.reset(); }, "生年月日を入力してください。",
            PatField::Birthday },
        { "born tomorrow", [](PatRecord& r) { r.pat_birthday = QDate(2024, 6, 18); },
            "生年月日が未来の日付になっています", PatField::Birthday },
        { "born today", [](PatRecord& r) { r.pat_birthday = QDate(2024, 6, 17); }, nullptr, PatField::None },
        { "rate 0", [](PatRecord& r) { r.ins_rate = 0; },
            "生保単独ではないので０％以外の給付率を入力する必要があります", PatField::None },
        { "rate 10", [](PatRecord& r) { r.ins_rate = 10; }, nullptr, PatField::None },
        { "lower-case h is no mark", [](PatRecord& r) { r.insd_no = QStringLiteral("h123"), r.ins_rate = 0; },
            "生保単独ではないので０％以外の給付率を入力する必要があります", PatField::None },
    };
    for (const auto& c : cases) {
        PatRecord r = minimal();
        c.change(r);
        // No answers are scripted: CheckPatient has to report its refusals through faults and must
        // not open a message itself.
        ScriptedMessages msgs;
        // Starts with a value that no case expects, so a check that forgot to set the focus would
        // be noticed even where the result is None.
        PatField focus = PatField::InsRate;
        db::DbFaults faults;
        EXPECT_EQ(CheckPatient(r, -1, true, today, faults, &focus),
            c.message == nullptr ? PatCheck::Passed : PatCheck::Refused)
            << c.name;
        EXPECT_TRUE(msgs.asked().isEmpty()) << c.name;
        EXPECT_EQ(
            FaultMessages(faults), c.message ? QStringList { QString::fromUtf8(c.message) } : QStringList())
            << c.name;
        EXPECT_EQ(focus, c.focus) << c.name;
    }
}

// The public-assistance rule: the rate question (the screen's to ask), then
// the check of the patient being saved; a patient not stored yet skips it.
TEST_F(PatRecordTest, PublicAssistanceOnlyPatientsNeedLivelihoodProtection)
{
    const QDate today(2024, 6, 17);
    const qint32 without = save(minimal("一"));
    const qint32 with = save(minimal("二"));
    // The code 1201 is accepted below as livelihood protection, and 2101 is not.
    addPubExp(with, 1201, "2024-04-01", nullptr);
    EXPECT_EQ(ZeroRateQuestion(),
        QStringLiteral("被保険者番号が H で始まっているため、生保単独とみなし\r\n介護保険給付"
                       "率を 0% にします。\r\nよろしいですか？"));

    PatRecord r = minimal();
    // The capital H at the start of the insured number is what marks the patient as on public
    // assistance only. The rate is still 90 here, which is what raises the question.
    r.insd_no = QStringLiteral("H0000001");
    {
        ScriptedMessages msgs;
        EXPECT_EQ(CheckPatient(r, with, true, today, tvn::test::NoFaults(), nullptr), PatCheck::AskZeroRate);
        EXPECT_TRUE(msgs.asked().isEmpty());
        EXPECT_EQ(r.ins_rate, 90) << "the question changes nothing";
        // The last argument carries the answer Yes. The record is changed in place, and the blocks
        // below rely on its rate now being 0: the question does not come up again and the check of
        // the public expense rows is reached.
        EXPECT_EQ(CheckPatient(r, with, true, today, tvn::test::NoFaults(), nullptr, true), PatCheck::Passed);
        EXPECT_TRUE(msgs.asked().isEmpty());
        EXPECT_EQ(r.ins_rate, 0) << "Yes sets the rate to 0";
    }
    {
        ScriptedMessages msgs;
        db::DbFaults faults;
        EXPECT_EQ(CheckPatient(r, without, true, today, faults, nullptr), PatCheck::Refused)
            << "the patient saved is examined";
        EXPECT_TRUE(msgs.asked().isEmpty());
        EXPECT_EQ(FaultMessages(faults), QStringList { QStringLiteral("生保の公費が設定されていません") });
    }
    {
        ScriptedMessages msgs;
        EXPECT_EQ(CheckPatient(r, -1, true, today, tvn::test::NoFaults(), nullptr), PatCheck::Passed)
            << "a new patient has no rows to examine";
        // With the third argument false, the same patient that was refused above passes, so that
        // argument switches the check of the public expense rows on.
        EXPECT_EQ(CheckPatient(r, without, false, today, tvn::test::NoFaults(), nullptr), PatCheck::Passed);
        EXPECT_TRUE(msgs.prompts().isEmpty());
    }
    // The 1201 row is still there, but one other kind beside it is enough for a refusal.
    addPubExp(with, 2101, nullptr, nullptr);
    {
        ScriptedMessages msgs;
        db::DbFaults faults;
        EXPECT_EQ(CheckPatient(r, with, true, today, faults, nullptr), PatCheck::Refused);
        EXPECT_TRUE(msgs.asked().isEmpty());
        EXPECT_EQ(FaultMessages(faults), QStringList { QStringLiteral("生保以外の公費が設定されています") });
    }
}

TEST(CareLevelRows, DefaultEndsAndRenewals)
{
    // A start on the first of a month ends with the twelfth month, so 2020-04-01 gives 2021-03-31.
    // Any later day runs to the end of the same month a year on, so 2020-04-15 gives 2021-04-30,
    // and 2023-02-28 reaches the leap day 2024-02-29.
    for (const auto& [start, end] : { std::pair { QDate(2020, 4, 1), QDate(2021, 3, 31) },
             { QDate(2020, 4, 15), QDate(2021, 4, 30) }, { QDate(2021, 1, 31), QDate(2022, 1, 31) },
             { QDate(2023, 12, 1), QDate(2024, 11, 30) }, { QDate(2023, 2, 28), QDate(2024, 2, 29) } })
        EXPECT_EQ(DefaultCareLevelEnd(start), end) << start.toString().toStdString();
    // A renewal starts on the day after the old end and runs for a year less a day.
    EXPECT_EQ(RenewalCareLevelPeriod(QDate(2021, 3, 31)), std::pair(QDate(2021, 4, 1), QDate(2022, 3, 31)));
    // A start on 29 February ends a year later less a day from the 28th.
    EXPECT_EQ(RenewalCareLevelPeriod(QDate(2024, 2, 28)), std::pair(QDate(2024, 2, 29), QDate(2025, 2, 27)));
}

TEST(CareLevelRows, ChecksInOrder)
{
    CareLevelRow ok;
    ok.valid_from = QDate(2024, 4, 1);
    ok.valid_thru = QDate(2025, 3, 31);
    ok.nurs_stat = QStringLiteral("21");
    ok.apply_type = QStringLiteral("1");
    QList<CareLevelLine> lines(2);
    lines[0].id = 7;
    lines[0].validFrom = QDate(2024, 4, 1);
    lines[1].id = 3; // no start: never compared
    const struct {
        const char* name;
        std::function<void(CareLevelRow&)> change;
        bool isAdd;
        const char* message;
        CareLevelField focus;
    } cases[] = {
        { "no start", [](CareLevelRow& r) { r.valid_from.reset(); }, true, "開始日を設定してください。",
            CareLevelField::ValidFrom },
        { "no end", [](CareLevelRow& r) { r.valid_thru.reset(); }, true, "終了日を設定してください。",
            CareLevelField::ValidThru },
        { "start after end", [](CareLevelRow& r) { r.valid_thru = QDate(2024, 3, 31); }, true,
            "有効期間開始日が終了日より後の日付になっています。", CareLevelField::ValidFrom },
        { "no level", [](CareLevelRow& r) { r.nurs_stat.clear(); }, true,
            "要介護状態区分を選択してください。", CareLevelField::NursStat },
        { "no application", [](CareLevelRow& r) { r.apply_type.clear(); }, true,
            "申請区分を選択してください。", CareLevelField::ApplyType },
        { "same start added", [](CareLevelRow&) {}, true, "有効期間が重複しています。",
            CareLevelField::None },
        { "same start, own line updated", [](CareLevelRow&) {}, false, nullptr, CareLevelField::None },
        { "overlap with another start",
            [](CareLevelRow& r) { r.valid_from = QDate(2024, 5, 1), r.valid_thru = QDate(2024, 5, 1); }, true,
            nullptr, CareLevelField::None },
    };
    for (const auto& c : cases) {
        CareLevelRow r = ok;
        c.change(r);
        // The last argument is the number of the line being edited. It is left out of the
        // comparison just when isAdd is false; otherwise saving a line with its start unchanged
        // would be refused as a duplicate of itself.
        const CareLevelCheck check = CheckCareLevelRow(r, c.isAdd, lines, 7);
        EXPECT_EQ(check.ok, c.message == nullptr) << c.name;
        EXPECT_EQ(check.prompt, c.message ? QString::fromUtf8(c.message) : QString()) << c.name;
        EXPECT_EQ(check.focus, c.focus) << c.name;
    }
}

TEST_F(PatRecordTest, ACareLevelRowStoresTheLimitOfTheTableInForceOnItsStart)
{
    // For level 23 the limit changes from 26750 to 26931 on 2014-04-01. The start date picks the
    // table, and the current day stands in when there is no start.
    const struct {
        const char* name;
        std::optional<QDate> start;
        long limit;
    } cases[] = {
        { "the last day before the revision", QDate(2014, 3, 31), 26750 },
        { "the revision's first day", QDate(2014, 4, 1), 26931 },
        { "a 2013 period", QDate(2013, 10, 1), 26750 },
        { "no start: today's table", std::nullopt, 26931 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CareLevelProvisionLimit(QStringLiteral("23"), c.start), c.limit);
    }
    Clock::setFixed(QDateTime(QDate(2014, 3, 1), QTime(9, 0)));
    EXPECT_EQ(CareLevelProvisionLimit(QStringLiteral("23"), std::nullopt), 26750)
        << "today before the revision";
    // Takes the fixed time away again, so that March 2014 does not carry over into later tests.
    Clock::setFixed(QDateTime());
    EXPECT_EQ(CareLevelProvisionLimit(QStringLiteral("01"), QDate(2014, 4, 1)), 0) << "非該当";
}

TEST_F(PatRecordTest, CareLevelRowsAreWrittenWithTheirLimitAndThePatientsInsurer)
{
    const qint32 pat = save(minimal());
    CareLevelRow r;
    // A start in 2010 makes the expected limit 26750; the table of today would give 26931.
    r.valid_from = QDate(2010, 4, 1);
    r.valid_thru = QDate(2011, 3, 31);
    r.nurs_stat = QStringLiteral("23");
    r.apply_type = QStringLiteral("2");
    r.changeApply = true;
    r.ins_rate = 90;
    r.planner = QStringLiteral("3");
    r.planner_no = QStringLiteral("1370000003");
    r.planner_nm = QStringLiteral("予防センター");
    // The name is left null on purpose. Saving a care-level row also writes the insurer into the
    // patient row, and there the name becomes an empty text, where the patient save would store
    // null.
    const PatInsurer insurer { QStringLiteral("131011"), QString(), QStringLiteral("0000000001") };
    const qint32 id = SaveCareLevelRow(*conn, pat, r, insurer, true, -1);
    auto rs = conn->OpenRecordset(
        QStringLiteral("SELECT * FROM m_nurs_stat_hist WHERE id = ?"), dao::dbOpenSnapshot, 0, { id });
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->value(QStringLiteral("pat_id")), Value(pat));
    // The change mark is stored as "2" when set and as "3" when not, as the update below shows.
    EXPECT_EQ(rs->value(QStringLiteral("change_apply")), Value("2"));
    EXPECT_EQ(rs->value(QStringLiteral("apply_type")), Value("2"));
    EXPECT_EQ(rs->value(QStringLiteral("valid_from")), date("2010-04-01"));
    EXPECT_EQ(rs->value(QStringLiteral("provision_limit1")), Value(qint64(26750)))
        << "the table in force on the row's start";
    EXPECT_EQ(rs->value(QStringLiteral("planner_no")), Value("1370000003"));
    EXPECT_EQ(column(pat, "insr_no"), Value("131011"));
    EXPECT_EQ(column(pat, "insr_nm"), Value(QString())) << "the row writer stores empty texts";
    EXPECT_EQ(column(pat, "insd_no"), Value("0000000001"));

    // An update keeps the columns the screen does not show.
    exec(QStringLiteral("UPDATE m_nurs_stat_hist SET apply_date = ? WHERE id = ?"),
        { date("2010-03-01"), id });
    // The new level must also renew the limit, which goes from 26750 to 0. With planner 2 the
    // planner's number is stored empty, although r still carries the one from the first save.
    r.nurs_stat = QStringLiteral("01");
    r.planner = QStringLiteral("2");
    r.changeApply = false;
    EXPECT_EQ(SaveCareLevelRow(*conn, pat, r, insurer, false, id), id);
    // A snapshot does not follow later changes, so the row has to be opened again after the
    // update.
    rs = conn->OpenRecordset(
        QStringLiteral("SELECT * FROM m_nurs_stat_hist WHERE id = ?"), dao::dbOpenSnapshot, 0, { id });
    EXPECT_EQ(rs->value(QStringLiteral("provision_limit1")), Value(0));
    EXPECT_EQ(rs->value(QStringLiteral("apply_date")), date("2010-03-01"));
    EXPECT_EQ(rs->value(QStringLiteral("planner_no")), Value(QString()));
    EXPECT_EQ(rs->value(QStringLiteral("change_apply")), Value("3"));

    const std::optional<StoredCareLevelRow> back = LoadCareLevelRow(*conn, pat, id);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->insurer, insurer);
    // Brings r in line with what was stored for planner 2, so that the whole rows can be compared.
    r.planner_no = r.planner_nm = QString();
    EXPECT_EQ(back->row, r);

    const QList<CareLevelLine> lines = LoadCareLevelLines(*conn, pat);
    ASSERT_EQ(lines.size(), 1);
    // The lines hold display texts and not codes: application type 2 reads 更新, level 01 reads 非該当
    // and planner 2 reads 本人.
    EXPECT_EQ(lines[0].applyType, QStringLiteral("更新"));
    EXPECT_EQ(lines[0].nursStatName, QStringLiteral("非該当"));
    EXPECT_EQ(lines[0].plannerKind, QStringLiteral("本人"));
    DeleteCareLevelRow(*conn, pat, id);
    EXPECT_TRUE(LoadCareLevelLines(*conn, pat).isEmpty());
}

TEST(MedInsRows, DefaultShares)
{
    // Kind 3 gives 10 and kind 10 gives 7 with or without a class. For kinds 1 and 2 the class
    // decides: 3 gives 8, 4 gives 9, and 1, 2 and 5 give 7 in the pairs listed. Kind 4 has a
    // default for classes 4 and 5, but none for 1, 3 or an empty class.
    const struct {
        const char* type;
        const char* self;
        const char* rate; // nullptr: the box keeps its text
    } cases[] = { { "1", "1", "7" }, { "2", "2", "7" }, { "1", "5", "7" }, { "2", "3", "8" },
        { "1", "4", "9" }, { "4", "4", "9" }, { "4", "5", "7" }, { "10", "", "7" }, { "10", "3", "7" },
        { "3", "", "10" }, { "3", "2", "10" }, { "", "1", nullptr }, { "1", "", nullptr },
        { "4", "1", nullptr }, { "4", "3", nullptr }, { "4", "", nullptr } };
    for (const auto& c : cases) {
        const auto rate = DefaultMedInsRate(QString::fromLatin1(c.type), QString::fromLatin1(c.self));
        // No default is an empty optional and not an empty text, since an empty text would clear
        // what the box holds.
        EXPECT_EQ(rate, c.rate ? std::optional(QString::fromLatin1(c.rate)) : std::nullopt)
            << c.type << "/" << c.self;
    }
}

TEST_F(PatRecordTest, MedicalRowsAreOrderedCheckedAndStored)
{
    const qint32 pat = save(minimal());
    MedInsRow r;
    r.med_insr_no = QStringLiteral("06130012");
    r.med_ins_type = QStringLiteral("1");
    r.ins_self_flg = QStringLiteral("2");
    r.med_ins_rate = QStringLiteral("7");
    r.valid_thru = QDate(2023, 3, 31);
    // SaveMedInsRow returns an empty optional when it refuses the share, so the result may be
    // dereferenced here just because 7 is valid.
    const qint32 closed = *SaveMedInsRow(*conn, pat, r, true, -1);
    r.valid_thru.reset();
    r.med_insd_no = QStringLiteral("記号1・234");
    const qint32 open = *SaveMedInsRow(*conn, pat, r, true, -1);
    r.valid_thru = QDate(2024, 3, 31);
    const qint32 middle = *SaveMedInsRow(*conn, pat, r, true, -1);

    QList<MedInsLine> lines = LoadMedInsLines(*conn, pat);
    ASSERT_EQ(lines.size(), 3);
    // The row without an end comes first, then the later end before the earlier one: open,
    // 2024-03-31, 2023-03-31. The rows were saved in another order, so this is not the order of
    // their numbers.
    EXPECT_EQ(
        (QList<qint32> { lines[0].id, lines[1].id, lines[2].id }), (QList<qint32> { open, middle, closed }));
    EXPECT_EQ(lines[0].rate, QStringLiteral("7"));

    MedInsRow openRow = r;
    openRow.valid_thru.reset();
    // A new row without an end conflicts with the line that has none either, and not with the two
    // closed ones.
    EXPECT_EQ(MedInsRowConflicts(openRow, true, lines, -1).size(), 1);
    EXPECT_EQ(MedInsRowConflicts(openRow, true, lines, -1)[0].id, open);
    EXPECT_TRUE(MedInsRowConflicts(openRow, false, lines, open).isEmpty()) << "its own line is skipped";
    // Same end as the line saved first, which is a conflict of its own kind, SameEnd.
    MedInsRow sameEnd = r;
    sameEnd.valid_thru = QDate(2023, 3, 31);
    ASSERT_EQ(MedInsRowConflicts(sameEnd, true, lines, -1).size(), 1);
    EXPECT_EQ(MedInsRowConflicts(sameEnd, true, lines, -1)[0].kind, MedInsConflict::SameEnd);

    // The kind is asked for before the class: an empty row gets the message about the kind, and a
    // row with a kind but no class gets the one about the class.
    EXPECT_EQ(MedInsRowMissingChoice(MedInsRow {}).first, QStringLiteral("保険種類を選択してください。"));
    MedInsRow noClass;
    noClass.med_ins_type = QStringLiteral("2");
    EXPECT_EQ(MedInsRowMissingChoice(noClass).second, QStringLiteral("保険区分未設定"));

    // A share that is no number, or one outside 0 to 10 tenths, stores nothing.
    for (const char* share : { "", "abc", "7割", "11", "-1", "70" }) {
        MedInsRow bad = r;
        // An end that no stored line has, so the share is the one thing that differs for the worse
        // from a row that was accepted.
        bad.valid_thru = QDate(2030, 1, 1);
        bad.med_ins_rate = QString::fromUtf8(share);
        EXPECT_FALSE(SaveMedInsRow(*conn, pat, bad, true, -1)) << share;
    }
    EXPECT_EQ(LoadMedInsLines(*conn, pat).size(), 3);

    std::optional<MedInsRow> back = LoadMedInsRow(*conn, pat, open);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->med_insd_no, QStringLiteral("記号1・234"));
    EXPECT_TRUE(back->med_insr_nm.isEmpty());

    // Class 6 is unknown and loads as empty. The kind "01" loads as "1", while the kind 5 set
    // further down is a number but not a known kind, and so loads as empty too.
    exec(QStringLiteral("UPDATE m_med_ins_hist SET ins_self_flg = '6', med_ins_type = '01' WHERE id = ?"),
        { open });
    back = LoadMedInsRow(*conn, pat, open);
    EXPECT_EQ(back->ins_self_flg, QString());
    EXPECT_EQ(back->med_ins_type, QStringLiteral("1")) << "the kind is read as a number";
    exec(QStringLiteral("UPDATE m_med_ins_hist SET med_ins_type = '5' WHERE id = ?"), { open });
    EXPECT_EQ(LoadMedInsRow(*conn, pat, open)->med_ins_type, QString());

    DeleteMedInsRow(*conn, pat, open);
    EXPECT_EQ(LoadMedInsLines(*conn, pat).size(), 2);
    EXPECT_FALSE(LoadMedInsRow(*conn, pat, open));
}
