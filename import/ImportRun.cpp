#include "import/ImportRun.h"

#include "db/MainDatabase.h"
#include "import/SourceGuard.h"
#include "platform/dao/Error.h"
#include "platform/types/Sjis.h"

#include <QFileInfo>
#include <algorithm>

namespace tvn::import {

QList<ListColumn> ResultListColumns(int mode)
{
    switch (mode) {
    case 0:
        return { { QStringLiteral("番号"), 1000 }, { QStringLiteral("名前"), 3000 },
            { QStringLiteral("自/他"), 600 }, { QStringLiteral("種別"), 0 }, { QStringLiteral("処理"), 600 },
            { QStringLiteral("結果"), 2400 } };
    case 1:
        return { { QStringLiteral("番号"), 1000 }, { QStringLiteral("名前"), 3000 },
            { QStringLiteral("処理"), 600 }, { QStringLiteral("結果"), 2000 } };
    case 2:
        return { { QStringLiteral("患者番号"), 1000 }, { QStringLiteral("名前"), 1800 },
            { QStringLiteral("処理"), 600 }, { QStringLiteral("結果"), 2000 } };
    default:
        return {};
    }
}

QString ErrorText(const std::exception& e)
{
    if (const auto* d = dynamic_cast<const dao::Error*>(&e))
        return QStringLiteral("%1:%2").arg(d->number()).arg(d->description());
    if (const auto* r = dynamic_cast<const RefusedText*>(&e))
        return r->message();
    return QStringLiteral("0:") + QString::fromLocal8Bit(e.what());
}

QString FailureMark(const std::exception& e)
{
    return QStringLiteral("× ") + ErrorText(e);
}

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// How a message shows a control character.
QString controlName(char16_t c)
{
    switch (c) {
    case u'\r':
        return QStringLiteral("<CR>");
    case u'\n':
        return QStringLiteral("<LF>");
    case u'\t':
        return QStringLiteral("<TAB>");
    default:
        return QStringLiteral("<0x%1>").arg(QString::number(int(c), 16).toUpper().rightJustified(2, u'0'));
    }
}

// The first character of text that may not be stored: its position and
// what refuses it; position -1 when there is none.
std::pair<qsizetype, QString> firstRefused(const QString& text, bool memo)
{
    bool ascii = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            ascii = false;
        if (!isControl(c) || c == u'\t')
            continue;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            if (memo) {
                ++i;
                continue;
            }
            return { i, QStringLiteral("改行は1行の欄には保存できません") };
        }
        return { i, QStringLiteral("制御文字 %1 は保存できません").arg(controlName(c)) };
    }
    if (ascii)
        return { -1, {} };
    // One conversion of the whole text tells whether any character became
    // "?"; only then is the character looked for.
    if (toCp932(text).count('?') == text.count(u'?'))
        return { -1, {} };
    const QString c = firstOutsideCp932(text);
    if (c.isEmpty())
        return { -1, {} };
    return { text.indexOf(c), QStringLiteral("「%1」はShift-JIS (CP932) にない文字です").arg(c) };
}

// The value as the message shows it: control characters by name, and a
// long value cut to the part around the character at `at`.
QString shownValue(const QString& value, qsizetype at)
{
    constexpr qsizetype kBefore = 20;
    constexpr qsizetype kAfter = 20;
    qsizetype from = std::max<qsizetype>(0, at - kBefore);
    qsizetype to = std::min<qsizetype>(value.size(), at + kAfter);
    // A cut never splits a surrogate pair.
    if (from > 0 && value[from].isLowSurrogate())
        --from;
    if (to < value.size() && value[to].isLowSurrogate())
        ++to;
    QString out = from > 0 ? QStringLiteral("…") : QString();
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = value[i].unicode();
        out += isControl(c) ? controlName(c) : QString(value[i]);
    }
    if (to < value.size())
        out += QStringLiteral("…");
    return out;
}

// The name of a column's type, as a refusal names it.
QString columnTypeName(int type)
{
    switch (type) {
    case dao::dbBoolean:
        return QStringLiteral("はい/いいえ");
    case dao::dbByte:
    case dao::dbInteger:
    case dao::dbLong:
        return QStringLiteral("整数");
    case dao::dbCurrency:
        return QStringLiteral("金額");
    case dao::dbSingle:
    case dao::dbDouble:
        return QStringLiteral("数値");
    case dao::dbDate:
        return QStringLiteral("日付");
    default:
        return QStringLiteral("文字列");
    }
}

// Why the column refused the value the layer would not set.
QString refusalOf(const std::exception& e, const dao::Field& f)
{
    const auto* d = dynamic_cast<const dao::Error*>(&e);
    if (d && d->number() == dao::errTypeConversion)
        return QStringLiteral("%1の欄に保存できない値です").arg(columnTypeName(f.Type));
    if (d && d->number() == dao::errNumericOverflow)
        return QStringLiteral("%1の欄に保存できる範囲を超えています").arg(columnTypeName(f.Type));
    return ErrorText(e);
}

} // namespace

RefusedText::RefusedText(
    const QString& table, const QString& column, const QString& value, const QString& reason)
    : message_(QStringLiteral("%1.%2 の値「%3」: %4").arg(table, column, value, reason))
    , utf8_(message_.toUtf8())
{
}

void CheckStoredText(const QString& table, const QString& column, const QString& text, bool memo)
{
    const auto [at, reason] = firstRefused(text, memo);
    if (at >= 0)
        throw RefusedText(table, column, shownValue(text, at), reason);
}

QString MissingForRun(OldDatabase& source, const QString& table, const QString& key)
{
    if (source.hasColumn(table, key))
        return {};
    return (QStringLiteral("選択されたファイルには %1 (%2) がありません。") + texts::kCrLf
        + QStringLiteral("TavennaVer.4のデータベースファイルを選択してください。"))
        .arg(table, key);
}

RunEnd RefusedRun(const QString& message)
{
    RunEnd end;
    end.kind = RunEnd::Kind::Refused;
    end.fault = db::DbFault(0, message);
    return end;
}

void RollbackSavepoint(dao::Database& db) noexcept
{
    try {
        db.Rollback();
    } catch (const std::exception&) {
        // The commit of the run fails in its turn.
    }
}

RunEnd FailedRun(const std::exception& e, ImportList& list, const std::vector<int>& taken, int resultCol)
{
    for (int r : taken)
        list.setText(r, resultCol, FailureMark(e));
    list.setState(texts::kDbError);
    RunEnd end;
    if (const auto* s = dynamic_cast<const SourceFailure*>(&e)) {
        end.kind = RunEnd::Kind::SourceFailed;
        end.fault = db::DbFault(s->number(), SourceFailedMessage(e));
        return end;
    }
    end.kind = RunEnd::Kind::Failed;
    end.fault = db::DbFaultOf(e);
    return end;
}

QString SourceFailedMessage(const std::exception& e)
{
    return QStringLiteral("TavennaVer.4のデータベースを読めないため、取り込みを中止しました。"
                          "現在のデータベースは変更していません。")
        + texts::kCrLf + ErrorText(e);
}

bool IsCurrentDatabase(const QString& path)
{
    const QString current = QFileInfo(db::DbFilePath).canonicalFilePath();
    return !current.isEmpty() && QFileInfo(path).canonicalFilePath() == current;
}

bool HasTable(dao::Database& db, const QString& table)
{
    return db.TableDefs().contains(table);
}

QString TableWithContents(const QString& table, const QString& contents)
{
    return contents.isEmpty() ? table : QStringLiteral("%1（%2）").arg(table, contents);
}

std::optional<RenamedColumns> CompareColumns(
    const CopiedTable& table, const QStringList& source, const QStringList& current)
{
    RenamedColumns out { table.table, table.contents, {}, {} };
    for (const QString& c : source)
        if (!current.contains(c, Qt::CaseInsensitive))
            out.extra << c;
    for (const QString& c : current)
        if (!source.contains(c, Qt::CaseInsensitive) && !table.setByRun.contains(c, Qt::CaseInsensitive))
            out.lacked << c;
    if (out.extra.isEmpty() || out.lacked.isEmpty())
        return std::nullopt;
    return out;
}

QList<RenamedColumns> RenamedSourceColumns(
    OldDatabase& source, dao::Database& db, const QList<CopiedTable>& tables)
{
    QList<RenamedColumns> out;
    for (const CopiedTable& t : tables) {
        if (!source.hasTable(t.table) || !HasTable(db, t.table))
            continue;
        if (auto renamed
            = CompareColumns(t, source.columns(t.table), db.TableDefs()[t.table].Fields().names()))
            out << *renamed;
    }
    return out;
}

QString RenamedColumnsText(const QList<RenamedColumns>& renamed)
{
    if (renamed.isEmpty())
        return {};
    QString text = QStringLiteral("選択されたファイルの次のテーブルは、現在のデータベースにない列を持ち、"
                                  "取り込む列が欠けています。ファイルが壊れて列名が変わっている可能性があり、"
                                  "これらの列の値は取り込まれません。");
    const QString separator = QStringLiteral("、");
    for (const RenamedColumns& r : renamed) {
        text += texts::kCrLf + QStringLiteral("・") + TableWithContents(r.table, r.contents);
        text += texts::kCrLf + QStringLiteral("　現在のデータベースにない列：") + r.extra.join(separator);
        text += texts::kCrLf + QStringLiteral("　欠けている列：") + r.lacked.join(separator);
    }
    return text;
}

QString RenamedColumnsQuestion(const QList<RenamedColumns>& renamed)
{
    if (renamed.isEmpty())
        return {};
    return RenamedColumnsText(renamed) + texts::kCrLf + texts::kGoOn;
}

ColumnCopy::ColumnCopy(const OldRows& source, const dao::Recordset& target, const QStringList& excluded)
{
    for (int s = 0; s < source.columnCount(); ++s) {
        const QString name = source.columnName(s);
        if (excluded.contains(name, Qt::CaseInsensitive))
            continue;
        const int t = target.fieldIndex(name);
        if (t >= 0)
            pairs_.emplace_back(s, t);
    }
}

bool SetSourceValue(dao::Recordset& target, int i, const Value& v)
{
    const dao::Field& f = target.fieldInfo(i);
    if (!v.isNull() && (f.Type == dao::dbText || f.Type == dao::dbMemo)) {
        const QString text = v.toString();
        CheckStoredText(f.SourceTable, f.Name, text, f.Type == dao::dbMemo);
        if (text.isEmpty() && !f.AllowZeroLength)
            return false;
        // A text that passed the check holds no surrogate, so its length in
        // characters is its length in UTF-16 units.
        const int size = f.Size > 0 ? f.Size : 255;
        if (f.Type == dao::dbText && text.size() > size)
            throw RefusedText(f.SourceTable, f.Name, shownValue(text, size),
                QStringLiteral("この欄は%1文字までです（%2文字あります）").arg(size).arg(text.size()));
    }
    try {
        target.setValue(i, v);
    } catch (const std::exception& e) {
        throw RefusedText(f.SourceTable, f.Name, shownValue(v.toString(), 0), refusalOf(e, f));
    }
    return true;
}

void ColumnCopy::copy(const OldRows& source, dao::Recordset& target) const
{
    for (const auto& [s, t] : pairs_)
        SetSourceValue(target, t, source.value(s));
}

} // namespace tvn::import
