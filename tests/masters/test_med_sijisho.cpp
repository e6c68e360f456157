/*
 * Tests the history of instruction periods in m_med_sijisho_hist and the date helpers of its
 * buttons. SijishoHistory loads one patient's rows, takes additions, updates and deletions in
 * memory, and writes them to the table only on Save. The tests therefore compare two views: the
 * rows the object holds and the rows read back from the table. Rows are kept by kind, and each
 * kind is checked for overlaps on its own.
 */
#include "common/DbHelpers.h"
#include "masters/MedSijisho.h"
#include "tests/masters/MastersTest.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace tvn;
using namespace tvn::masters;
using namespace tvn::test;

namespace {

QDate q(const char* iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

class MedSijisho : public MastersTest {
protected:
    // Writes to the table directly, so that Load meets rows the history did not write itself.
    void store(qint32 pat, int kind, const char* from, const char* thru)
    {
        exec(QStringLiteral(
                 "INSERT INTO m_med_sijisho_hist (pat_id, hist_type, valid_from, valid_thru) VALUES "
                 "(?, ?, ?, ?)"),
            { pat, kind, date(from), date(thru) });
    }
    // The stored periods of a patient and kind, "from~thru" in date order.
    QStringList periods(qint32 pat, int kind)
    {
        auto rs = conn->OpenRecordset(QStringLiteral("SELECT valid_from, valid_thru FROM m_med_sijisho_hist "
                                                     "WHERE pat_id=? AND hist_type=? ORDER BY valid_from"),
            dao::dbOpenSnapshot, 0, { pat, kind });
        QStringList out;
        // Both dates are dereferenced unchecked, so the rows read here need a start and an end.
        for (; !rs->Eof(); rs->MoveNext())
            out << rs->value(0).toDate()->date().toString(Qt::ISODate) + u'~'
                    + rs->value(1).toDate()->date().toString(Qt::ISODate);
        return out;
    }
    // rows() also returns rows marked hidden; leaving them out gives what the user would see.
    static QStringList shown(const SijishoHistory& h, int kind)
    {
        QStringList out;
        for (const SijishoRow& r : h.rows(kind))
            if (!r.hidden)
                out << r.validFrom.toString(Qt::ISODate) + u'~' + r.validThru.toString(Qt::ISODate);
        return out;
    }
};

} // namespace

// The period buttons: months end by GetPeriodEndDate, two weeks on the 14th day.
TEST(SijishoTerms, EndDates)
{
    // One month from the 31st ends on the last day of the shorter February; otherwise the end is
    // the day before the same date, so 1 April gives 30 April.
    EXPECT_EQ(GetPeriodEndDate(q("2019-01-31"), 1), q("2019-02-28"));
    EXPECT_EQ(GetPeriodEndDate(q("2019-04-01"), 1), q("2019-04-30"));
    EXPECT_EQ(GetPeriodEndDate(q("2019-04-01"), 3), q("2019-06-30"));
    EXPECT_EQ(SijishoTwoWeeksEnd(q("2019-04-01")), q("2019-04-14"));
    // Dates are shown in the Japanese era: Heisei 1 is 1989, so 2011 is H23, and 2019-05-01 is the
    // first day of Reiwa.
    EXPECT_EQ(SijishoDateText(q("2011-01-01")), QStringLiteral("H23/01/01"));
    EXPECT_EQ(SijishoDateText(q("2019-05-01")), QStringLiteral("R01/05/01"));
}

// Additions are refused on a shared day, placed in date order, and written
// with the deletions on saving; a row added and deleted again writes nothing.
TEST_F(MedSijisho, AddsInOrderRefusesOverlapsAndSaves)
{
    store(40000, kTokubetsuSijisho, "2019-04-14", "2019-04-27");
    store(40000, kSijisho, "2019-04-01", "2019-09-30");
    store(41, kSijisho, "2019-04-01", "2019-09-30");
    SijishoHistory h;
    h.Load(*conn, 40000);
    EXPECT_EQ(shown(h, kSijisho), QStringList { QStringLiteral("2019-04-01~2019-09-30") });
    EXPECT_FALSE(h.changed());

    const int k = kTokubetsuSijisho;
    // The stored period begins on the 14th, the day this one would end.
    EXPECT_EQ(h.Add(k, q("2019-04-01"), q("2019-04-14")), SijishoRefusal::Overlap) << "the shared day counts";
    EXPECT_EQ(h.Add(k, q("2019-04-10"), q("2019-04-01")), SijishoRefusal::Period);
    EXPECT_EQ(h.Add(k, q("2019-04-10"), std::nullopt), SijishoRefusal::Period);
    // A refused addition leaves no trace that a save could write.
    EXPECT_FALSE(h.changed());
    int at = -1;
    // Lies within the kSijisho period from April to September and is still accepted, because only
    // periods of the same kind exclude each other.
    EXPECT_EQ(h.Add(k, q("2019-04-28"), q("2019-05-11"), &at), SijishoRefusal::None);
    // The position in date order, behind the stored row of 14 April. The next addition starts
    // earlier and takes position 0, moving the others down.
    EXPECT_EQ(at, 1);
    EXPECT_EQ(h.Add(k, q("2019-04-01"), q("2019-04-13"), &at), SijishoRefusal::None);
    EXPECT_EQ(at, 0);
    EXPECT_EQ(h.Add(k, q("2019-06-01"), q("2019-06-14"), &at), SijishoRefusal::None);
    // Uses the position the last Add returned; an earlier one may have shifted since.
    h.Delete(k, at); // added and deleted again
    EXPECT_EQ(h.visibleCount(k), 3);
    EXPECT_TRUE(h.changed());

    h.Save(*conn, 40000);
    EXPECT_FALSE(h.changed());
    EXPECT_EQ(periods(40000, k),
        (QStringList { QStringLiteral("2019-04-01~2019-04-13"), QStringLiteral("2019-04-14~2019-04-27"),
            QStringLiteral("2019-04-28~2019-05-11") }));
    // The mark stays on the row after saving, so it does not mean that the row is still to be
    // written. The row now has its number from the table.
    EXPECT_EQ(h.rows(k)[0].mark, QStringLiteral("*ADDED*"));
    EXPECT_GT(h.rows(k)[0].shId, 0);
    // A second save writes nothing again.
    h.Save(*conn, 40000);
    EXPECT_EQ(periods(40000, k).size(), 3);
    EXPECT_EQ(periods(41, kSijisho).size(), 1) << "another patient is untouched";
}

// An update that overlaps only its own row replaces it: the old number is
// gone and a new one exists.
TEST_F(MedSijisho, UpdateReplacesTheRow)
{
    store(5, kSeishinSijisho, "2019-04-01", "2019-04-30");
    SijishoHistory h;
    h.Load(*conn, 5);
    // Taken before the update, because the old number cannot be looked up once the row is
    // replaced.
    const qint64 old = h.rows(kSeishinSijisho)[0].shId;
    // The new period shares all of April with the stored one, but that is the row being replaced,
    // so it is no overlap.
    EXPECT_EQ(h.Update(kSeishinSijisho, 0, q("2019-04-01"), q("2019-05-31")), SijishoRefusal::None);
    h.Save(*conn, 5);
    EXPECT_EQ(periods(5, kSeishinSijisho), QStringList { QStringLiteral("2019-04-01~2019-05-31") });
    auto rs = conn->OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM m_med_sijisho_hist WHERE sh_id=?"),
        dao::dbOpenSnapshot, 0, { old });
    // An update is saved as a deletion and a new row, so an sh_id kept from before the save no
    // longer finds anything.
    EXPECT_EQ(rs->value(0).toInt(), 0);
}

// A save that fails part-way writes nothing and keeps the changes to save again.
TEST_F(MedSijisho, AFailedSaveWritesNothingAndCanBeRepeated)
{
    store(5, kSijisho, "2019-04-01", "2019-04-30");
    SijishoHistory h;
    h.Load(*conn, 5);
    // With a deletion and an addition pending, the save has two steps and can fail between them.
    h.Delete(kSijisho, 0);
    ASSERT_EQ(h.Add(kSijisho, q("2019-05-01"), q("2019-05-31")), SijishoRefusal::None);
    // The trigger aborts every insert into the table, while deletions still go through.
    ASSERT_EQ(
        sqlite3_exec(conn->handle(),
            "CREATE TRIGGER no_add BEFORE INSERT ON m_med_sijisho_hist BEGIN SELECT RAISE(ABORT, 'no'); END",
            nullptr, nullptr, nullptr),
        SQLITE_OK);
    EXPECT_THROW(h.Save(*conn, 5), dao::Error);
    // The old row is still there, so a deletion made in the same save was undone with the failed
    // insert.
    EXPECT_EQ(periods(5, kSijisho), QStringList { QStringLiteral("2019-04-01~2019-04-30") });
    EXPECT_TRUE(h.changed());
    ASSERT_EQ(sqlite3_exec(conn->handle(), "DROP TRIGGER no_add", nullptr, nullptr, nullptr), SQLITE_OK);
    // The same object saves again without the changes being entered anew, and this time both take
    // effect.
    h.Save(*conn, 5);
    EXPECT_EQ(periods(5, kSijisho), QStringList { QStringLiteral("2019-05-01~2019-05-31") });
}
