// Damaged settings files at the start: what the start reads from each (every
// setting, the database it opens, the update and information server host)
// and what it logs as not readable. The expected readings are the ones the
// program has always given for these files; the reading of the file may get
// faster, never different.

#include "AppFixture.h"

#include "platform/types/Sjis.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SettingsPrinter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <random>
#include <sstream>

using namespace tvn;
using namespace tvn::app;

namespace {

// Each damaged file goes through a whole program start, and the outcome is folded into one text:
// changed settings, database, host, then log and prompt lines. A row of the test can therefore
// state everything it expects as a single string.
class DamagedSettingsTest : public test::AppTest {
protected:
    // Starts the program up to the visible menu with the settings file's
    // bytes, and tells what the start read and logged.
    QString startWith(const QByteArray& ini)
    {
        // Truncate matters because the rows share one folder: without it a short file would keep
        // the tail of the longer one before it.
        QFile f(dir.file(QStringLiteral("tavenna.ini")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini);
        f.close();
        // This global outlives the menu. Cleared here, the db= part can only show a path set by
        // this start, not one left by the row before.
        db::DbFilePath.clear();
        // Tells a fetcher that was never called from one called with an empty host: the first
        // prints "host=(not asked)", the second "host=".
        QString host = QStringLiteral("(not asked)");
        frmMainMenu::setInfoFetcherForTests([&host](const QString& h, const QDateTime&) {
            host = h;
            return QString();
        });
        // The capture and the scripted messages stand before the menu is built, so that warnings
        // and questions raised during Load() are caught as well.
        test::LogCapture log("tvn.db");
        win::ScriptedMessages msgs;
        {
            // The inner block ends the menu before the result is put together. What it read stays
            // reachable through db::settings() and db::DbFilePath.
            frmMainMenu menu;
            EXPECT_TRUE(menu.Load());
            menu.show();
            QCoreApplication::processEvents(); // the information page asks for its host
        }
        // A copy, so that shortening the codes on the next line leaves the program's own settings
        // as they were read.
        db::Settings read = db::settings();
        // Shortened before printing, since changedSettings() returns values in full. The 35,000
        // kanji of one row become "(35000 characters, sha1 4dcd6b8206ad)", which holds no blank
        // followed by "Name=" and so survives the split.
        read.VelboServiceCodes = shown(read.VelboServiceCodes);
        QString text = changedSettings(read);
        text += QStringLiteral("\ndb=") + shown(db::DbFilePath) + QStringLiteral(" host=") + shown(host);
        for (const QString& w : log.warnings())
            text += QStringLiteral("\nlog: ") + shown(w);
        // No answers are scripted and no expected text has an "asked:" line, so a question during
        // any of these starts fails its row.
        for (const QString& p : msgs.prompts())
            text += QStringLiteral("\nasked: ") + shown(p);
        return text;
    }

    // The settings that differ from the defaults, "Name=value" each.
    static QString changedSettings(const db::Settings& s)
    {
        const auto fields = [](const db::Settings& v) {
            std::ostringstream out;
            db::PrintTo(v, &out);
            const QString all = QString::fromStdString(out.str());
            return all.mid(1, all.size() - 2).split(QRegularExpression(QStringLiteral(" (?=[A-Za-z]+=)")));
        };
        const QStringList defaults = fields(db::Settings());
        const QStringList read = fields(s);
        // A value that itself contains something like " Name=" would add a field and shift the
        // rest. Comparing by index would then pair the wrong settings, so the whole list is
        // returned and the mismatch shows.
        if (read.size() != defaults.size())
            return read.join(u' ');
        QStringList changed;
        // Pairs by position, which works because both lists come from the same PrintTo and so have
        // the same order. With nothing changed the result is empty, which is why some expected
        // texts begin with a line break.
        for (qsizetype i = 0; i < read.size(); ++i)
            if (read[i] != defaults[i])
                changed << read[i];
        return changed.join(u' ');
    }

    // Paths of the test's folder as "<dir>"; a long text as its length and
    // a digest of it.
    QString shown(QString text) const
    {
        // Replaced before the length is taken, so that neither the length nor the digest depends
        // on where the temporary folder lies.
        text.replace(dir.path(), QStringLiteral("<dir>"));
        if (text.size() <= 100)
            return text;
        // Twelve of the forty hex digits are enough to notice a change in a long text while the
        // expected strings stay readable.
        const QByteArray digest
            = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
        return QStringLiteral("(%1 characters, sha1 %2)").arg(text.size()).arg(QLatin1String(digest));
    }

    // The database the settings name, beside the one the program would
    // open by default.
    QString named() const { return dir.file(QStringLiteral("named.tvn")); }

    // The settings a station's file holds, naming the test's database.
    QByteArray goodSection() const
    {
        // "[tvn]" and its line break are exactly 7 bytes. The row with a long line inside the
        // section relies on this when it writes its own header and appends mid(7), so keep the
        // header first and unchanged.
        return "[tvn]\r\nTvnPath=" + named().toUtf8()
            + "\r\nDailyFee=700\r\nUpdateCheckMode=-1\r\nRepairDBOnStartUp=0\r\nUpdateServerHost=info."
              "example\r\n";
    }
};

constexpr qsizetype kLong = 70000; // a line far beyond every buffer of the reader

// Arbitrary bytes without a line break: NULs, broken two-byte characters,
// "=", "[" and "]" among them.
QByteArray junk(qsizetype n)
{
    // The fixed seed makes the same bytes on every run, and the standard fixes the generator's
    // sequence. The expected digest of the "begins like a key" row depends on these bytes, so
    // another seed needs another digest.
    std::mt19937 random(55);
    QByteArray out;
    while (out.size() < n) {
        // Line breaks are thrown away and drawn again, so the result has exactly n bytes and stays
        // one line.
        const char c = char(random() & 0xff);
        if (c != '\r' && c != '\n')
            out += c;
    }
    return out;
}

QByteArray kanji(qsizetype n)
{
    QByteArray out;
    // Six characters of two bytes each, 12 bytes a piece. For 70,000 bytes the loop appends 5,834
    // pieces (70,008 bytes), and the cut removes four whole characters, leaving 35,000. An odd n
    // would end in half a character.
    const QByteArray piece = toCp932(QStringLiteral("訪問看護記録"));
    while (out.size() < n)
        out += piece;
    return out.left(n);
}

} // namespace

TEST_F(DamagedSettingsTest, TheStartReadsEachDamagedFileAsItAlwaysHas)
{
    // With provider, insurer and patient registered, the copied database gives the first-start
    // checks nothing to ask about.
    registerProviderInsurerPatient();
    // Both databases can be opened, so the db= part tells whether TvnPath was read: named.tvn if
    // it was, data.tvn if the start fell back to the default.
    ASSERT_TRUE(QFile::copy(dbPath, named()));
    const QByteArray good = goodSection();
    const QByteArray db = named().toUtf8();
    // An array with its size, because a plain C string would end at the first NUL. By the expected
    // text, the name with a NUL inside sets nothing, "3\0" reads as 3, and "\0 4" reads as 0.
    static const char nuls[] = "Print\0Kasan=1\r\nSvcPtnMode=3\0\r\nSvcUseListLineType=\0 4\r\n[t\0vn]\r\n";
    struct Row {
        const char* name;
        QByteArray ini;
        const char* expected;
    };
    // Lengths in the log lines can be checked by hand. The message around an unreadable
    // DailyFeeMaxDays has 64 characters, so 70,000 digits give 70064. Around DailyFeeMaxFee it has
    // 63, so 317 leaves 254 characters of the value given in the section. Literals are broken
    // after some \x escapes because the escape would otherwise swallow a following hex digit, as
    // in \x4f and 7.
    const QList<Row> rows = {
        { "a long line of arbitrary bytes first", junk(kLong) + "\r\n" + good,
            "DailyFee=700 RepairDBOnStartUp=0 UpdateCheckMode=-1\n"
            "db=<dir>/named.tvn host=info.example" },
        { "a long line of bytes that are no CP932", QByteArray(kLong, '\xFF') + "\r\n" + good,
            "DailyFee=700 RepairDBOnStartUp=0 UpdateCheckMode=-1\n"
            "db=<dir>/named.tvn host=info.example" },
        { "a long line of NULs", QByteArray(kLong, '\0') + "\r\n" + good,
            "DailyFee=700 RepairDBOnStartUp=0 UpdateCheckMode=-1\n"
            "db=<dir>/named.tvn host=info.example" },
        { "a long line of text, then the older format",
            kanji(kLong) + "\r\nDailyFee 800\r\nTvnPath " + db + "\r\n",
            "DailyFee=800\n"
            "db=<dir>/named.tvn host=" },
        { "nothing but a long line without a break", junk(kLong),
            "\n"
            "db=<dir>/data.tvn host=" },
        { "a long value in the older format", "DailyFeeMaxDays " + QByteArray(kLong, '1') + "\r\n" + good,
            "DailyFee=700 RepairDBOnStartUp=0 UpdateCheckMode=-1\n"
            "db=<dir>/named.tvn host=info.example\n"
            "log: (70064 characters, sha1 3594970381e5)" },
        { "a long value in the older format that is kept",
            "VelboServiceCodes  " + kanji(kLong) + "\r\n" + good,
            "DailyFee=700 RepairDBOnStartUp=0 VelboServiceCodes=(35000 characters, sha1 4dcd6b8206ad) "
            "UpdateCheckMode=-1\n"
            "db=<dir>/named.tvn host=info.example" },
        { "a long value in the section", good + "DailyFeeMaxFee=" + QByteArray(kLong, '9') + "\r\n",
            "DailyFee=700 RepairDBOnStartUp=0 UpdateCheckMode=-1\n"
            "db=<dir>/named.tvn host=info.example\n"
            "log: (317 characters, sha1 eeac384f21b4)" },
        { "a long line without = in the section", "[tvn]\r\n" + junk(kLong) + "\r\n" + good.mid(7),
            "DailyFee=700 RepairDBOnStartUp=0 UpdateCheckMode=-1\n"
            "db=<dir>/named.tvn host=info.example" },
        { "a long section name", "[" + QByteArray(kLong, 'x') + "]\r\nDailyFee=1\r\n" + good,
            "DailyFee=700 RepairDBOnStartUp=0 UpdateCheckMode=-1\n"
            "db=<dir>/named.tvn host=info.example" },
        { "a bracket never closed", "[" + junk(kLong) + "\r\n" + good,
            "DailyFee=700 RepairDBOnStartUp=0 UpdateCheckMode=-1\n"
            "db=<dir>/named.tvn host=info.example" },
        { "a long line that begins like a key", "PrintKasan " + junk(kLong) + "\r\n" + good,
            "DailyFee=700 RepairDBOnStartUp=0 UpdateCheckMode=-1\n"
            "db=<dir>/named.tvn host=info.example\n"
            "log: (109664 characters, sha1 9bce236807a4)" },
        { "no line break at the end", good + "PrintKasan=1",
            "DailyFee=700 PrintKasan=1 RepairDBOnStartUp=0 UpdateCheckMode=-1\n"
            "db=<dir>/named.tvn host=info.example" },
        { "NULs in names and values", good + QByteArray(nuls, sizeof nuls - 1),
            "DailyFee=700 RepairDBOnStartUp=0 SvcPtnMode=3 SvcUseListLineType=0 UpdateCheckMode=-1\n"
            "db=<dir>/named.tvn host=info.example" },
        { "broken two-byte characters",
            good
                + "VelboServiceCodes=\x81\x20"
                  "a\xFF\xA0\x82\r\nDailyFeeMaxDays=\x82\x4f"
                  "7\r\n",
            "DailyFee=700 RepairDBOnStartUp=0 VelboServiceCodes=\ufffd a\ufffd\ufffd\ufffd "
            "UpdateCheckMode=-1\n"
            "db=<dir>/named.tvn host=info.example\n"
            "log: settings: DailyFeeMaxDays = \"\uff107\" cannot be read; the default stays" },
        { "a lead byte at the end of the file", good + "VelboServiceCodes=abc\x82",
            "DailyFee=700 RepairDBOnStartUp=0 VelboServiceCodes=abc\ufffd UpdateCheckMode=-1\n"
            "db=<dir>/named.tvn host=info.example" },
        { "CR and LF mixed",
            "[tvn]\rTvnPath=" + db
                + "\n\rDailyFee=800\r\r\nSvcPtnMode=2\n\nRepairDBOnStartUp=0\rUpdateCheckMode=-1\n\r",
            "DailyFee=800 RepairDBOnStartUp=0 SvcPtnMode=2 UpdateCheckMode=-1\n"
            "db=<dir>/named.tvn host=" },
        { "a UTF-8 byte order mark", "\xEF\xBB\xBF" + good,
            "\n"
            "db=<dir>/data.tvn host=" },
        { "a UTF-8 byte order mark before the older format",
            "\xEF\xBB\xBF"
            "DailyFee 800\r\nTvnPath "
                + db + "\r\n",
            "\n"
            "db=<dir>/named.tvn host=" },
        { "UTF-16",
            "\xFF\xFE"
                + QByteArray(reinterpret_cast<const char*>(QString::fromUtf8(good).utf16()), good.size() * 2),
            "\n"
            "db=<dir>/data.tvn host=" },
        { "tabs and blanks in the older format after a long line",
            junk(kLong) + "\n\t PrintKasan\t1 \n  SvcPtnMode \t 3\n",
            "PrintKasan=1 SvcPtnMode=3\n"
            "db=<dir>/data.tvn host=" },
    };
    // The rows run in one test on one fixture. The checks are EXPECT, so a failing row is named by
    // its trace and the remaining ones still run.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(startWith(row.ini), QString::fromUtf8(row.expected));
    }
}
