/*
 * Checks that the kinds in the shipped data file, as read by shippedPubExpKinds(), are the ones
 * every route into a database produces. kindsIn() reads a database and shipped() the data file
 * into maps of the same form, keyed by pubExpNo, so that whole maps can be compared. The tests
 * cover the file's own rules, a new database, the template database and a database taken through
 * upgrade steps. The last test feeds hand-written text to the parser and needs no database.
 */
#include "db/Schema.h"
#include "db/ShippedPubExp.h"
#include "db/UpgradeSteps.h"
#include "tests/masters/MastersTest.h"

#include <QMap>
#include <QSet>
#include <gtest/gtest.h>
#include <ostream>

namespace tvn::db {
// GoogleTest finds this by the namespace of its argument, so it must stay in tvn::db beside
// PubExpKindRow. A failed comparison then prints the fields joined by "|" and not raw bytes.
void PrintTo(const PubExpKindRow& r, std::ostream* os)
{
    *os << QStringList { r.insType, QString::number(r.pubExpNo), r.kouban, r.lawNo, r.name, r.shortName,
        QString::number(r.rate), QString::number(r.sortOrder), r.validStart.toString(Qt::ISODate),
        r.validEnd.toString(Qt::ISODate), r.svcTypes.join(u' ') }
               .join(u'|')
               .toStdString();
}
}

using namespace tvn;
using namespace tvn::db;
using namespace tvn::test;

namespace {

// The kinds of a database with their coverage, by kind number.
QMap<int, PubExpKindRow> kindsIn(
    dao::Database& db, const QString& matrixTable = QStringLiteral("m_pub_exp_matrix"))
{
    QMap<int, PubExpKindRow> out;
    for (auto rs = db.OpenRecordset(QStringLiteral("SELECT * FROM m_pub_exp"), dao::dbOpenSnapshot);
         !rs->Eof(); rs->MoveNext()) {
        PubExpKindRow r;
        r.insType = rs->value(QStringLiteral("ins_type")).toString();
        r.pubExpNo = int(rs->value(QStringLiteral("pub_exp_no")).toInt());
        r.kouban = rs->value(QStringLiteral("pub_exp_kouban")).toString();
        r.lawNo = rs->value(QStringLiteral("law_no")).toString();
        r.name = rs->value(QStringLiteral("pub_exp_nm")).toString();
        r.shortName = rs->value(QStringLiteral("pub_exp_snm")).toString();
        r.rate = int(rs->value(QStringLiteral("rate")).toInt());
        r.sortOrder = int(rs->value(QStringLiteral("sort_order")).toInt());
        // An empty date column takes the date of a default DateTime, so a missing value shows up
        // as a difference in the comparison.
        r.validStart = rs->value(QStringLiteral("valid_start")).toDate().value_or(DateTime()).date();
        r.validEnd = rs->value(QStringLiteral("valid_end")).toDate().value_or(DateTime()).date();
        out.insert(r.pubExpNo, r);
    }
    // The coverage is added to the kinds read above. Because operator[] creates missing entries, a
    // coverage row without its kind adds an extra entry and makes the maps differ. The order by
    // code matches the sort in shipped(), as lists compare element by element.
    for (auto rs = db.OpenRecordset(
             QStringLiteral("SELECT * FROM ") + matrixTable + QStringLiteral(" ORDER BY svc_type_cd"),
             dao::dbOpenSnapshot);
         !rs->Eof(); rs->MoveNext())
        out[int(rs->value(QStringLiteral("pub_exp_no")).toInt())].svcTypes
            << rs->value(QStringLiteral("svc_type_cd")).toString();
    return out;
}

QMap<int, PubExpKindRow> shipped()
{
    QMap<int, PubExpKindRow> out;
    // Takes each row by value, since sorting its codes must not alter the list that
    // shippedPubExpKinds() hands out by reference.
    for (PubExpKindRow r : shippedPubExpKinds()) {
        r.svcTypes.sort();
        out.insert(r.pubExpNo, r);
    }
    return out;
}

class ShippedPubExp : public MastersTest { };

TEST_F(ShippedPubExp, DataFileHoldsTheStandardKinds)
{
    const QList<PubExpKindRow>& rows = shippedPubExpKinds();
    QSet<int> numbers;
    for (const PubExpKindRow& r : rows) {
        SCOPED_TRACE(r.pubExpNo);
        EXPECT_FALSE(numbers.contains(r.pubExpNo));
        numbers.insert(r.pubExpNo);
        EXPECT_LT(r.pubExpNo, 9000);
        // Law number and a sequence.
        EXPECT_EQ(r.lawNo.size(), 2);
        // Integer division drops the sequence: 1201 / 100 is 12, which must equal the law number
        // "12".
        EXPECT_EQ(r.pubExpNo / 100, r.lawNo.toInt());
        EXPECT_GE(r.rate, 0);
        EXPECT_LE(r.rate, 100);
        EXPECT_FALSE(r.name.isEmpty());
        EXPECT_FALSE(r.shortName.isEmpty());
        // The codes a kind may cover depend on its insType: four for "1", and only "00" for any
        // other.
        const QStringList allowed = r.insType == u"1" ? QStringList { QStringLiteral("13"),
            QStringLiteral("63"), QStringLiteral("31"), QStringLiteral("34") }
                                                      : QStringList { QStringLiteral("00") };
        for (const QString& svc : r.svcTypes)
            EXPECT_TRUE(allowed.contains(svc)) << svc.toStdString();
    }
    for (int kind : { 1201, 1202, 5401, 5402, 6201, 5201, 5103, 3801, 1502, 1601, 2401 })
        EXPECT_TRUE(numbers.contains(kind)) << kind;
}

TEST_F(ShippedPubExp, NewDatabaseAndTemplateCarryTheDataFile)
{
    EXPECT_EQ(kindsIn(*conn), shipped());
    const QString templ = dir.file(QStringLiteral("empty.tvn"));
    createTemplateDatabase(templ);
    auto t = dao::DBEngine::defaultWorkspace().OpenDatabase(templ);
    // The template keeps its coverage in a table of another name, which is why kindsIn() takes the
    // table as a parameter.
    EXPECT_EQ(kindsIn(*t, QStringLiteral("m_pub_exp_matrix_200904")), shipped());
}

// An older file lacks the kinds that later steps add and holds the values
// that later steps change; the steps must leave it as the data file says.
TEST_F(ShippedPubExp, UpgradeStepsAgreeWithTheDataFile)
{
    // The test database starts out complete, so it is first set back by hand. Kinds and their
    // coverage go together, since coverage left behind would hide a step that fails to add it.
    exec(QStringLiteral("DELETE FROM m_pub_exp WHERE pub_exp_no IN (5401, 5402, 6201)"));
    exec(QStringLiteral("DELETE FROM m_pub_exp_matrix WHERE pub_exp_no IN (5401, 5402, 6201)"));
    exec(QStringLiteral("UPDATE m_pub_exp SET sort_order = 1 WHERE pub_exp_no IN (5103, 3801)"));
    exec(QStringLiteral("UPDATE m_pub_exp SET rate = 100 WHERE pub_exp_no = 5201"));
    exec(QStringLiteral(
        "UPDATE m_pub_exp SET pub_exp_snm = 'old' WHERE pub_exp_no IN (1502, 1601, 2401, 3801)"));
    win::ScriptedMessages msgs;
    // The steps run from the oldest to the newest on the same connection, each building on what
    // the one before left.
    EXPECT_TRUE(UpdateDB_3_00_00(conn, QStringLiteral("2.01.04")));
    EXPECT_TRUE(UpdateDB_3_02_10(conn, QStringLiteral("3.00.00")));
    EXPECT_TRUE(UpdateDB_3_02_11(conn, QStringLiteral("3.02.10")));
    EXPECT_TRUE(UpdateDB_4_01_06(conn, QStringLiteral("4.01.06")));
    EXPECT_TRUE(msgs.asked().isEmpty());
    const auto upgraded = kindsIn(*conn);
    const auto expected = shipped();
    // Comparing kind by kind names the one that differs. The loop visits expected kinds only, so
    // the size check after it is what catches surplus ones.
    for (int kind : expected.keys())
        EXPECT_EQ(upgraded.value(kind), expected.value(kind));
    EXPECT_EQ(upgraded.size(), expected.size());
}

TEST(PubExpDataFile, MalformedLinesAreRefusedWithTheirNumber)
{
    const QByteArray header
        = "# source\nins_type\tpub_exp_no\tpub_exp_kouban\tlaw_no\tpub_exp_nm\tpub_exp_snm\t"
          "rate\tsort_order\tvalid_start\tvalid_end\tsvc_type_cd\n";
    const QByteArray good = "1\t1201\t12\t12\tA\tB\t100\t99\t2000-04-01\t9999-12-31\t13 63\n";
    // The extra "\r\n" makes a blank last line, which must be skipped and not refused as a line
    // with too few fields.
    const QList<PubExpKindRow> rows = parsePubExpKinds(header + good + "\r\n");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].svcTypes, (QStringList { QStringLiteral("13"), QStringLiteral("63") }));
    EXPECT_EQ(rows[0].validStart, QDate(2000, 4, 1));

    struct Bad {
        QByteArray text;
        const char* line;
    };
    for (const Bad& c : { Bad { "a\tb\n" + good, "line 1" }, Bad { header + "1\t1201\t12\n", "line 3" },
             Bad { header + good + "3\t1201\t12\t12\tA\tB\t100\t99\t2000-04-01\t9999-12-31\t13\n", "line 4" },
             Bad { header + "1\t1201\t12\t12\tA\tB\t100\t99\t2000-13-01\t9999-12-31\t13\n", "line 3" },
             Bad { header + "1\t1201\t12\t12\tA\tB\t100\t99\t2000-04-01\t9999-12-31\t131\n", "line 3" },
             Bad { header + "1\tX\t12\t12\tA\tB\t100\t99\t2000-04-01\t9999-12-31\t13\n", "line 3" } }) {
        try {
            parsePubExpKinds(c.text);
            // Reached only when the parser accepts the text, so a missing exception fails the test
            // and shows the text concerned.
            ADD_FAILURE() << c.text.constData();
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
        }
    }
}

} // namespace
