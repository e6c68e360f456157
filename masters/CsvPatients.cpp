/*
 * Turns a patient list in CP932 into rows of m_insd, in two stages joined by the caller.
 * ReadCsvPatients checks the raw bytes and may refuse the whole file, then ParseCsvPatients splits
 * the text and sets single lines aside with a reason. CsvPatient::fromFields gives the fields
 * their meaning by position, and RegisterCsvPatients stores the patients, all or none. The reading
 * becomes half-width during parsing, so FindPatId and RegisterCsvPatients expect it converted and
 * do not convert it themselves.
 */
#include "masters/CsvPatients.h"

#include "common/DbHelpers.h"
#include "platform/types/Sjis.h"
#include "platform/types/VbFormat.h"

#include <QFile>
#include <QHash>

namespace tvn::masters {

namespace {
constexpr char16_t kVoiced = 0x3099; // combining voicing marks
constexpr char16_t kSemiVoiced = 0x309A;
constexpr char16_t kHalfVoiced = 0xFF9E;
constexpr char16_t kHalfSemiVoiced = 0xFF9F;

// Full-width katakana and signs to their half-width forms, made from the
// compatibility mapping of the half-width block U+FF61..U+FF9F.
const QHash<char16_t, char16_t>& halfKana()
{
    // Built on the first call and shared afterwards. The loop runs the mapping backwards: U+FF76
    // normalizes to U+30AB, so U+30AB is entered with U+FF76 as its value.
    static const QHash<char16_t, char16_t> map = [] {
        QHash<char16_t, char16_t> m;
        for (char16_t c = 0xFF61; c <= 0xFF9F; ++c) {
            const QString wide = QString(QChar(c)).normalized(QString::NormalizationForm_KC);
            if (wide.size() == 1)
                m.insert(wide[0].unicode(), c);
        }
        // The loop misses these two, because their compatibility mapping is a space plus the
        // combining mark, not the spacing mark itself.
        m.insert(0x309B, kHalfVoiced); // the spacing voicing marks
        m.insert(0x309C, kHalfSemiVoiced);
        return m;
    }();
    return map;
}

void appendHalfWidth(QString& out, char16_t c)
{
    // The full-width ASCII block lies 0xFEE0 above ASCII, so U+FF21 "Ａ" becomes U+0041 "A".
    if (c >= 0xFF01 && c <= 0xFF5E) {
        out += QChar(char16_t(c - 0xFEE0));
        return;
    }
    if (c == 0x3000) {
        out += u' ';
        return;
    }
    const auto& kana = halfKana();
    if (const auto it = kana.constFind(c); it != kana.cend()) {
        out += QChar(*it);
        return;
    }
    // A voiced kana: its base kana and the separate voicing mark.
    const QString parts = QString(QChar(c)).normalized(QString::NormalizationForm_D);
    // "ガ" (U+30AC) decomposes into U+30AB and U+3099 and is written as U+FF76, U+FF9E. Requiring a
    // base in the map keeps other decomposable characters, such as accented letters, out of this
    // branch.
    if (parts.size() == 2 && kana.contains(parts[0].unicode())
        && (parts[1] == QChar(kVoiced) || parts[1] == QChar(kSemiVoiced))) {
        out += QChar(kana.value(parts[0].unicode()));
        out += QChar(parts[1] == QChar(kVoiced) ? kHalfVoiced : kHalfSemiVoiced);
        return;
    }
    // Writes the character as it came, not its decomposition, so kanji and kana without a
    // half-width form are unchanged.
    out += QChar(c);
}

// Empty text has to reach the column as null, because FindPatId searches with IS NULL for an empty
// value.
Value stored(const QString& s)
{
    return StrToDbValue(Value(s));
}
} // namespace

QString ToHalfWidthKatakana(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar ch : s) {
        char16_t c = ch.unicode();
        // The two kana blocks run in parallel 0x60 apart: "が" U+304C becomes U+30AC, which then
        // yields two half-width characters. The voicing marks between the two ranges are left out
        // because halfKana maps them directly.
        if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E)
            c = char16_t(c + 0x60); // hiragana to katakana
        appendHalfWidth(out, c);
    }
    return out;
}

// Walks the line once with a flag telling whether it is inside quotes: 1,"a,b","x""y" gives the
// fields 1 / a,b / x"y. With an unclosed quote the rest of the line would fall into one field, so
// ParseCsvPatients checks the quotes first.
QStringList SplitCsvLine(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                // Skips the second quote of the pair, which would otherwise end the quoted part.
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == u',' && !quoted) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no comma after it. An empty line therefore gives one empty field, and a
    // trailing comma gives an empty last field.
    fields << field;
    return fields;
}

CsvPatientsFile ParseCsvPatients(const QString& text)
{
    CsvPatientsFile file;
    int number = 0;
    for (QString line : text.split(u'\n')) {
        // Counted before any line is skipped, so the number reported matches the line's place in
        // the file.
        ++number;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // Doubled quotes stand for one and keep the count even.
        if (line.count(u'"') % 2 != 0) {
            file.refused << CsvRefusedLine { number, QStringLiteral("「\"」が閉じられていません。") };
            continue;
        }
        QStringList fields = SplitCsvLine(line);
        // value(1) is empty when the line has only one field, so such a line is refused here too.
        if (fields.value(1).trimmed().isEmpty()) {
            file.refused << CsvRefusedLine { number, QStringLiteral("氏名がありません。") };
            continue;
        }
        if (fields.size() >= 3)
            fields[2] = ToHalfWidthKatakana(fields[2]);
        file.lines << fields;
    }
    return file;
}

QString CsvRefusedLinesMessage(const QList<CsvRefusedLine>& refused)
{
    if (refused.isEmpty())
        return {};
    // With 12 refused lines the text lists ten and ends with "ほか2行".
    constexpr int kShown = 10;
    QString text = QStringLiteral("次の行は取り込みません。");
    for (qsizetype i = 0; i < refused.size() && i < kShown; ++i)
        text += QStringLiteral("\r\n%1行目: %2").arg(refused[i].line).arg(refused[i].reason);
    if (refused.size() > kShown)
        text += QStringLiteral("\r\nほか%1行").arg(refused.size() - kShown);
    return text;
}

namespace {
// Why the file's bytes cannot be read as the other program's CP932 list:
// "" when they can.
QString refusalOfBytes(const QByteArray& bytes)
{
    // Pure ASCII bytes are valid UTF-8 and read the same in CP932, so the UTF-8 test below may
    // count only when some byte is 0x80 or above.
    bool ascii = true;
    for (const char c : bytes)
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (bytes.startsWith("\xEF\xBB\xBF") || (!ascii && QUtf8StringView(bytes).isValidUtf8()))
        return QStringLiteral(
            "文字コードがUTF-8のファイルです。Shift-JISで保存したCSVファイルを指定してください。");
    // A CR is accepted only directly before an LF. ParseCsvPatients splits at LF, so lines ending
    // in CR alone would stay joined.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))
            return QStringLiteral("改行がCRだけの行があります。改行がCR LFのCSVファイルを指定してください。");
    const QString text = fromCp932(bytes);
    if (const qsizetype bad = text.indexOf(QChar(QChar::ReplacementCharacter)); bad >= 0)
        return QStringLiteral("%1行目にShift-JISとして読めない文字があります。")
            .arg(QStringView(text).first(bad).count(u'\n') + 1);
    return {};
}
} // namespace

std::optional<CsvPatientsFile> ReadCsvPatients(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.exists() ? QStringLiteral("ファイルを読み込めません。\r\n%1").arg(path)
                                : QStringLiteral("ファイルが見つかりません。\r\n%1").arg(path);
        return std::nullopt;
    }
    const QByteArray bytes = f.readAll();
    // readAll cannot report a failure itself and returns whatever it got, so without this check a
    // partly read file would be imported as if complete.
    if (f.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("ファイルを読み込めません。\r\n%1").arg(path);
        return std::nullopt;
    }
    if (const QString refusal = refusalOfBytes(bytes); !refusal.isEmpty()) {
        if (error)
            *error = refusal + QStringLiteral("\r\n%1").arg(path);
        return std::nullopt;
    }
    return ParseCsvPatients(fromCp932(bytes));
}

bool FindPatId(dao::Database& db, const QString& code, const QString& name, const QString& reading)
{
    // An empty text is stored as null, so it looks for null.
    const auto cond = [](const char* column, const QString& v) {
        return v.isEmpty() ? QStringLiteral("%1 IS NULL").arg(QLatin1String(column))
                           : QStringLiteral("%1 = ?").arg(QLatin1String(column));
    };
    // The values must follow the order of the conditions and skip the empty ones, which have no
    // placeholder. An empty reading leaves two question marks and two parameters.
    QList<Value> params;
    for (const QString* v : { &code, &name, &reading })
        if (!v->isEmpty())
            params << *v;
    auto rs = db.OpenRecordset(QStringLiteral("SELECT pat_id FROM m_insd WHERE %1 AND %2 AND %3")
                                   .arg(cond("pat_cd", code), cond("pat_nm", name), cond("pat_knm", reading)),
        dao::dbOpenSnapshot, 0, params);
    return !rs->Eof();
}

// QStringList::value gives "" beyond the end, so short lines need no check, and fields after the
// ninth are ignored. The braces fill the members in their declared order, so reordering them would
// shift the columns.
CsvPatient CsvPatient::fromFields(const QStringList& fields)
{
    const auto at = [&fields](int i) { return fields.value(i); };
    return { at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8) };
}

QList<qint32> RegisterCsvPatients(dao::Database& db, const QList<CsvPatient>& patients)
{
    // All birthdays are converted before the transaction starts, so an unreadable date ends the
    // call before anything is written. The list stays parallel to patients, with null for an empty
    // date.
    QList<Value> birthdays;
    for (qsizetype i = 0; i < patients.size(); ++i) {
        const QString& text = patients[i].birthday;
        if (text.isEmpty()) {
            birthdays << Value();
        } else if (const std::optional<DateTime> d = vbDateFromText(text)) {
            birthdays << Value(d->dateOnly());
        } else {
            throw CsvLineError { i, QStringLiteral("生年月日「%1」は日付として読めません。").arg(text) };
        }
    }
    QList<qint32> ids;
    dao::Transaction t(db, "masters/RegisterCsvPatients");
    auto rs = db.OpenRecordset(QStringLiteral("m_insd"), dao::dbOpenDynaset, dao::dbAppendOnly);
    for (qsizetype i = 0; i < patients.size(); ++i) {
        const CsvPatient& p = patients[i];
        try {
            rs->AddNew();
            // Read between AddNew and Update, while the new record with its counter value is the
            // one being edited.
            ids << qint32(rs->value(QStringLiteral("pat_id")).toInt());
            rs->setValue(QStringLiteral("pat_cd"), stored(p.code));
            rs->setValue(QStringLiteral("pat_nm"), stored(p.name));
            rs->setValue(QStringLiteral("pat_knm"), stored(p.reading));
            // Any text other than "男", an empty one included, is stored as "2".
            rs->setValue(
                QStringLiteral("pat_sex"), p.sex == u"男" ? QStringLiteral("1") : QStringLiteral("2"));
            rs->setValue(QStringLiteral("pat_birthday"), birthdays[i]);
            // "123-4567" is stored as "1234567".
            rs->setValue(QStringLiteral("pat_zip_code"), stored(QString(p.zipCode).remove(u'-')));
            rs->setValue(QStringLiteral("pat_address"), stored(p.address));
            rs->setValue(QStringLiteral("pat_tel"), stored(p.tel));
            rs->Update();
        } catch (const dao::Error& e) {
            // Adds the patient's index to a database error raised while its row is written. Errors
            // from opening, closing or committing lie outside this try and reach the caller as
            // dao::Error.
            throw CsvLineError { i, e.description() };
        }
    }
    rs->Close();
    t.commit();
    return ids;
}

} // namespace tvn::masters
