/*
 * Checks reading and writing of Windows settings files in CP932 at the level of bytes. Reads go
 * through GetPrivateProfileString on a real file in a temporary folder. Writes go through
 * writeEntry, which has profile::write work out the new content and then replaces the file as a
 * whole. The tests compare complete files, so a change to a comment, a blank line or a line break
 * that was not asked for shows up as well.
 */
#include "platform/types/Sjis.h"
#include "platform/win/FileOps.h"
#include "platform/win/Profile.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"
#include "tests/support/WriteFault.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tvn;
using namespace tvn::win;

using tvn::test::namesIn;
using tvn::test::readFile;
using tvn::test::writeFile;

namespace {

QByteArray sjis(const char* utf8)
{
    return toCp932(QString::fromUtf8(utf8));
}

// Writes one entry as the settings file is written: the file's bytes (none
// when it is missing) through profile::write, then the file replaced.
bool writeEntry(const QString& section, const QString& key, const QString& value, const QString& file)
{
    // Stays empty for a missing file, which lets profile::write build a new one; a file that
    // exists but cannot be opened ends in false instead of being replaced.
    QByteArray content;
    if (QFile::exists(file)) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        content = f.readAll();
    }
    const std::optional<QByteArray> out = profile::write(content, section, key, value);
    // Content is written only if profile::write accepted the entry, so a refused one never touches
    // the file.
    return out && writeFileAtomically(file, *out);
}

// A file as the Windows version of the program leaves it: CP932, CRLF, a
// comment, a section of another program, upper-case names and a duplicate.
QByteArray windowsFile()
{
    return sjis("; 設定ファイル\r\n"
                "stray=before any section\r\n"
                "[other]\r\n"
                "TvnPath=wrong\r\n"
                "\r\n"
                "[TVN]\r\n"
                "  TVNPATH =  \\\\server\\共有\\data.tvn  \r\n"
                "DailyFee=640\r\n"
                "DailyFee=999\r\n"
                "Quoted=\"  spaced  \"\r\n"
                "Single='x'\r\n"
                "Half=\"x\r\n"
                "NoValue\r\n"
                "Tilde=～Ⅰ\r\n"
                "\r\n"
                "[tvn]\r\n"
                "Second=section\r\n"
                "[設定]\r\n"
                "項目 = 値\r\n");
}

} // namespace

TEST(Profile, ReadsAWindowsFileAsWindowsDoes)
{
    test::TempDir dir;
    const QString ini = dir.file("a.ini");
    writeFile(ini, windowsFile());
    // The default text is one that no entry holds, which tells a missing key from an empty value:
    // NoValue gives an empty string, Nothing gives (default).
    struct Row {
        const char* name;
        const char* section;
        const char* key;
        const char* expected;
    } rows[] = {
        { "key and section in another case, blanks around", "tvn", "TvnPath", "\\\\server\\共有\\data.tvn" },
        { "first of two entries", "tvn", "dailyfee", "640" },
        { "double quotes removed", "tvn", "Quoted", "  spaced  " },
        { "single quotes removed", "tvn", "Single", "x" },
        { "an unmatched quote stays", "tvn", "Half", "\"x" },
        { "line without =", "tvn", "NoValue", "" },
        { "two-byte symbols", "tvn", "Tilde", "～Ⅰ" },
        { "only the first matching section counts", "tvn", "Second", "(default)" },
        { "lines before any section belong to none", "tvn", "stray", "(default)" },
        { "missing key", "tvn", "Nothing", "(default)" },
        { "missing section", "none", "DailyFee", "(default)" },
        { "a comment is not a key", "tvn", "; 設定ファイル", "(default)" },
        { "names of two-byte characters", "設定", "項目", "値" },
    };
    for (const Row& r : rows)
        EXPECT_EQ(GetPrivateProfileString(
                      QString::fromUtf8(r.section), QString::fromUtf8(r.key), "(default)", 255, ini),
            QString::fromUtf8(r.expected))
            << r.name;
}

TEST(Profile, ValueIsCutToTheBufferWithoutSplittingACharacter)
{
    test::TempDir dir;
    const QString ini = dir.file("a.ini");
    writeFile(ini,
        "[tvn]\r\nLong=" + QByteArray(300, 'x') + "\r\nWide=a"
            + sjis(QString(150, QChar(u'あ')).toUtf8().constData()) + "\r\n");
    // The size of 255 includes the terminator, so 254 of the 300 characters are left.
    EXPECT_EQ(GetPrivateProfileString("tvn", "Long", "", 255, ini), QString(254, u'x'));
    // 1 + 2 x 126 = 253 bytes: the 127th あ would end at byte 255.
    EXPECT_EQ(GetPrivateProfileString("tvn", "Wide", "", 255, ini), u'a' + QString(126, QChar(u'あ')));
}

TEST(Profile, MissingEmptyOrBinaryFileGivesTheDefault)
{
    test::TempDir dir;
    EXPECT_EQ(GetPrivateProfileString("tvn", "Key", "dflt", 255, dir.file("none.ini")), "dflt");
    writeFile(dir.file("empty.ini"), "");
    EXPECT_EQ(GetPrivateProfileString("tvn", "Key", "dflt", 255, dir.file("empty.ini")), "dflt");
    static const char binary[] = "\x00\xFF\x81\n[\x00]\r\x89=\xFE";
    // The length is passed because the data contains null bytes, at which a plain C string would
    // end; the minus 1 leaves out the literal's own terminator.
    writeFile(dir.file("bin.ini"), QByteArray(binary, sizeof binary - 1));
    EXPECT_EQ(GetPrivateProfileString("tvn", "Key", "dflt", 255, dir.file("bin.ini")), "dflt");
    EXPECT_EQ(GetPrivateProfileString("tvn", "Key", "dflt", 255, dir.path()), "dflt"); // a folder
}

TEST(Profile, WritingChangesOnlyTheEntry)
{
    test::TempDir dir;
    const QString ini = dir.file("a.ini");
    const QByteArray before = windowsFile();
    writeFile(ini, before);

    ASSERT_TRUE(writeEntry("tvn", "dailyfee", "700", ini));
    QByteArray expected = before;
    // The first of the two entries changes and takes the spelling of the caller's key; the second,
    // DailyFee=999, stays.
    expected.replace("DailyFee=640", "dailyfee=700");
    EXPECT_EQ(readFile(ini), expected);

    // A new key goes after the section's last entry, before its blank line.
    ASSERT_TRUE(writeEntry("TVN", "New", QString::fromUtf8("値～"), ini));
    // The entry goes into the first section of that name, although a second one, [tvn], follows
    // further down.
    expected.replace(sjis("Tilde=～Ⅰ\r\n"), sjis("Tilde=～Ⅰ\r\nNew=値～\r\n"));
    EXPECT_EQ(readFile(ini), expected);
    EXPECT_EQ(GetPrivateProfileString("tvn", "new", "", 255, ini), QString::fromUtf8("値～"));

    // A new section goes at the end.
    ASSERT_TRUE(writeEntry("added", "K", "v", ini));
    EXPECT_EQ(readFile(ini), expected + "[added]\r\nK=v\r\n");
}

TEST(Profile, WritingCreatesFileAndSectionAndKeepsTheLineBreaks)
{
    test::TempDir dir;
    const QString ini = dir.file("new.ini");
    ASSERT_TRUE(writeEntry("tvn", "A", "1", ini));
    // A new file has no line breaks to follow and gets CR LF.
    EXPECT_EQ(readFile(ini), QByteArray("[tvn]\r\nA=1\r\n"));

    const QString lf = dir.file("lf.ini");
    writeFile(lf, "[tvn]\nA=1");
    ASSERT_TRUE(writeEntry("tvn", "B", "2", lf));
    // The file's own LF is used, and the last line is still without a break, as it was before.
    EXPECT_EQ(readFile(lf), QByteArray("[tvn]\nA=1\nB=2"));

    const QString noBreak = dir.file("nobreak.ini");
    writeFile(noBreak, "x=1");
    ASSERT_TRUE(writeEntry("tvn", "A", "€", noBreak));
    // With no line break to go by, CR LF is used, also to end the open last line before the new
    // section. CP932 has no euro sign, so it becomes a question mark.
    EXPECT_EQ(readFile(noBreak), QByteArray("x=1\r\n[tvn]\r\nA=?\r\n"));
}

TEST(Profile, WritingKeepsABinaryFileAndRefusesWhatTheFormatCannotHold)
{
    test::TempDir dir;
    const QString bin = dir.file("bin.ini");
    // The length 8 is given for the null byte at the start. The last byte is a line feed, so the
    // new section follows directly and uses LF too.
    const QByteArray junk("\x00\xFF\x81\n\x89=\xFE\n", 8);
    writeFile(bin, junk);
    ASSERT_TRUE(writeEntry("tvn", "A", "1", bin));
    EXPECT_EQ(readFile(bin),
        junk
            + "[tvn]\n"
              "A=1\n");

    const QString ini = dir.file("a.ini");
    writeFile(ini, "[tvn]\r\nA=1\r\n");
    // Each of these would read back as something else: a line break in the value starts a second
    // entry, an equals sign ends the key early, an empty key has no name, and a bracket closes the
    // section name.
    EXPECT_FALSE(writeEntry("tvn", "A", "1\r\nInjected=1", ini));
    EXPECT_FALSE(writeEntry("tvn", "A=B", "1", ini));
    EXPECT_FALSE(writeEntry("tvn", "", "1", ini));
    EXPECT_FALSE(writeEntry("t]", "A", "1", ini));
    EXPECT_EQ(readFile(ini), QByteArray("[tvn]\r\nA=1\r\n"));

    // Here the entry itself is fine, but the folder does not exist and the write fails.
    EXPECT_FALSE(writeEntry("tvn", "A", "1", dir.file("no/such/folder.ini")));
}

TEST(Profile, AFullDiskLeavesTheFileAsItWas)
{
    test::TempDir dir;
    const QString ini = dir.file("a.ini");
    for (const auto& [name, fault] : test::fullDiskFaults()) {
        SCOPED_TRACE(name);
        // Restores the file before the fault is switched on; the fault lasts until the end of the
        // loop body, so the next round can write again.
        writeFile(ini, windowsFile());
        test::WriteFaultScope full(fault);
        EXPECT_FALSE(writeEntry("tvn", "DailyFee", "700", ini));
        EXPECT_FALSE(writeEntry("new", "Key", "1", dir.file("new.ini")));
        EXPECT_TRUE(readFile(ini) == windowsFile());
        // Neither a temporary file nor the new settings file may be left behind.
        EXPECT_EQ(namesIn(dir.path()), QStringList { "a.ini" });
    }
}
