#include "import/ImportRun.h"

#include "db/MainDatabase.h"
#include "db/Schema.h"
#include "import/SourceGuard.h"
#include "platform/dao/Error.h"
#include "platform/dao/ForeignTypes.h"
#include "platform/types/Sjis.h"

#include <QFileInfo>
#include <QHash>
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

// The column's type in the current schema; 0 when it has no such column.
int currentSchemaType(const QString& table, const QString& column)
{
    static const QHash<QString, int> types = [] {
        QHash<QString, int> out;
        for (const db::TableSpec& t : db::currentTables())
            for (const db::ColumnSpec& c : t.columns)
                out.insert(t.name.toLower() + QLatin1Char('.') + c.name.toLower(), c.type);
        return out;
    }();
    return types.value(table.toLower() + QLatin1Char('.') + column.toLower(), 0);
}

// The columns of the current schema's table that every row must give a
// value: Required, or in the primary key, and neither numbered by the
// database nor given a default.
QStringList requiredColumns(const QString& table)
{
    static const QHash<QString, QStringList> required = [] {
        QHash<QString, QStringList> out;
        for (const db::TableSpec& t : db::currentTables()) {
            QStringList key;
            for (const db::IndexSpec& i : t.indexes)
                if (i.primary)
                    key << i.fields;
            QStringList columns;
            for (const db::ColumnSpec& c : t.columns)
                if ((c.required || key.contains(c.name, Qt::CaseInsensitive)) && !c.autoIncrement
                    && c.defaultValue.isEmpty())
                    columns << c.name;
            out.insert(t.name.toLower(), columns);
        }
        return out;
    }();
    return required.value(table.toLower());
}

// What the import knows of each type of column (a dao::DataType), in one
// place: its kind (a column fills another of its kind only), its width
// (the bytes of a whole or a floating number, of which a narrower one holds
// other values; 0 where the kind has no such widths), its name in a
// question, the name a refusal gives its values, and its name in
// SourceTable's earlierTypes.
enum class ColumnKind { None, YesNo, Whole, Exact, Floating, Date, Text, Binary, Guid, Decimal };
struct TypeFacts {
    int type;
    ColumnKind kind;
    int width;
    const char16_t* name;
    const char16_t* valueName;
    const char* earlierName;
};
constexpr TypeFacts kTypeFacts[] = {
    { dao::dbBoolean, ColumnKind::YesNo, 0, u"Yes/No型", u"はい/いいえ", "YesNo" },
    { dao::dbByte, ColumnKind::Whole, 1, u"バイト型", u"整数", "Byte" },
    { dao::dbInteger, ColumnKind::Whole, 2, u"整数型", u"整数", "Integer" },
    { dao::dbLong, ColumnKind::Whole, 4, u"長整数型", u"整数", "Long" },
    { dao::dbCurrency, ColumnKind::Exact, 0, u"通貨型", u"金額", "Currency" },
    { dao::dbSingle, ColumnKind::Floating, 4, u"単精度浮動小数点型", u"数値", "Single" },
    { dao::dbDouble, ColumnKind::Floating, 8, u"倍精度浮動小数点型", u"数値", "Double" },
    { dao::dbDate, ColumnKind::Date, 0, u"日付/時刻型", u"日付", "Date" },
    { dao::dbText, ColumnKind::Text, 0, u"テキスト型", u"文字列", "Text" },
    { dao::dbMemo, ColumnKind::Text, 0, u"テキスト型", u"文字列", "Memo" },
    { dao::dbBinary, ColumnKind::Binary, 0, u"バイナリ型", u"文字列", "Binary" },
    { dao::dbGUID, ColumnKind::Guid, 0, u"GUID型", u"文字列", "GUID" },
    { dao::dbDecimal, ColumnKind::Decimal, 0, u"十進型", u"文字列", "Decimal" },
};

// The facts of the type; those of no known type (kind None) for another.
const TypeFacts& factsOf(int type)
{
    static constexpr TypeFacts unknown { 0, ColumnKind::None, 0, u"不明な型", u"文字列", "" };
    for (const TypeFacts& f : kTypeFacts)
        if (f.type == type)
            return f;
    return unknown;
}

// Whether the source's column of type `type` holds the values of the
// current column of type `current`: of one kind and no narrower (a
// narrower whole number holds the same bytes cut short, and a Single the
// low half of a Double's bytes, so their values read as others).
bool holdsAs(int type, int current)
{
    const TypeFacts& source = factsOf(type);
    const TypeFacts& target = factsOf(current);
    return type != 0 && source.kind == target.kind && source.width >= target.width;
}

// The type the earlier version gave the column where it differs from the
// current one (SourceTable's earlierTypes); 0 when it gave the same.
int earlierType(const SourceTable& table, const QString& column)
{
    for (const QString& entry : NameList(table.earlierTypes)) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        if (parts.size() != 2 || parts[0].compare(column, Qt::CaseInsensitive) != 0)
            continue;
        for (const TypeFacts& f : kTypeFacts)
            if (parts[1] == QLatin1String(f.earlierName))
                return f.type;
    }
    return 0;
}

// Whether the column holds a value below zero. Read only of a column the
// earlier version kept narrower than the current one (the instruction
// history's 16-bit pat_id): no sound file holds a negative patient number
// there, while the low 16 bits of a number above 32767 read as one (40000
// as -25536), so such a value picks another patient's rows or none.
bool holdsNegative(OldDatabase& source, const QString& table, const QString& column)
{
    const auto rows = source.rows(table);
    const int i = rows->indexOf(column);
    if (i < 0)
        return false;
    while (rows->next())
        if (!rows->value(i).isNull() && rows->value(i).toDouble() < 0)
            return true;
    return false;
}

// Why the column refused the value the layer would not set.
QString refusalOf(const std::exception& e, const dao::Field& f)
{
    const auto* d = dynamic_cast<const dao::Error*>(&e);
    const QString values = QString::fromUtf16(factsOf(f.Type).valueName);
    if (d && d->number() == dao::errTypeConversion)
        return QStringLiteral("%1の欄に保存できない値です").arg(values);
    if (d && d->number() == dao::errNumericOverflow)
        return QStringLiteral("%1の欄に保存できる範囲を超えています").arg(values);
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

QString MissingForRun(OldDatabase& source, const QString& table)
{
    const SourceTable* t = FindSourceTable(table);
    if (!t)
        return {};
    const QString key = QString::fromLatin1(t->link);
    const QString unsound = UnsoundPickingColumn(source, *t);
    if (unsound.isEmpty())
        return {};
    const QString again
        = texts::kCrLf + QStringLiteral("TavennaVer.4のデータベースファイルを選択してください。");
    const int type = source.columnType(table, key);
    if (type == 0)
        return QStringLiteral("選択されたファイルには %1 (%2) がありません。").arg(table, key) + again;
    return QStringLiteral("選択されたファイルの %1 (%2) は型が違うため、取り込めません"
                          "（ファイルは%3、現在のデータベースは%4）。ファイルが壊れている可能性があります。")
               .arg(table, key, TypeName(type), TypeName(currentSchemaType(table, key)))
        + again;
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

QString TypeName(int type)
{
    return QString::fromUtf16(factsOf(type).name);
}

QList<ColumnType> SourceColumnTypes(OldDatabase& source, const QString& table)
{
    QList<ColumnType> out;
    for (const QString& c : source.columns(table))
        out << ColumnType { c, source.columnType(table, c) };
    return out;
}

QList<ColumnType> CurrentColumnTypes(dao::Database& db, const QString& table)
{
    QList<ColumnType> out;
    if (!HasTable(db, table))
        return out;
    const dao::TableDef def = db.TableDefs()[table];
    for (const QString& name : def.Fields().names())
        out << ColumnType { name, def.Fields()[name].Type };
    return out;
}

bool TypeAgrees(const SourceTable& table, const QString& column, int source, int current)
{
    return holdsAs(source, current) || (source != 0 && earlierType(table, column) == source);
}

QString UnsoundPickingColumn(OldDatabase& source, const SourceTable& table)
{
    const QString name = QString::fromLatin1(table.name);
    for (const QString& column : PickingColumns(table)) {
        const int type = source.columnType(name, column);
        if (!TypeAgrees(table, column, type, currentSchemaType(name, column))
            || (!holdsAs(type, currentSchemaType(name, column)) && holdsNegative(source, name, column)))
            return name + QLatin1Char('.') + column;
    }
    // Rows that hang from a parent's rows are picked by the parent's column
    // too, and by what picks the parent's rows.
    const QStringList parent = QString::fromLatin1(table.parent).split(QLatin1Char('.'));
    const SourceTable* p = parent.size() == 2 ? FindSourceTable(parent[0]) : nullptr;
    if (!p)
        return {};
    if (!holdsAs(source.columnType(parent[0], parent[1]), currentSchemaType(parent[0], parent[1])))
        return parent.join(QLatin1Char('.'));
    return UnsoundPickingColumn(source, *p);
}

QString UnsoundPickingColumnText(OldDatabase& source, const SourceTable& table)
{
    const QString column = UnsoundPickingColumn(source, table);
    const QString text = QStringLiteral("%1 の列").arg(column);
    const QStringList parts = column.split(QLatin1Char('.'));
    const SourceTable* t = parts.size() == 2 ? FindSourceTable(parts[0]) : nullptr;
    const int type = t ? source.columnType(parts[0], parts[1]) : 0;
    // A column of the type the earlier version gave it is unsound only for
    // the numbers that ran over its width.
    if (t && TypeAgrees(*t, parts[1], type, currentSchemaType(parts[0], parts[1])))
        return text
            + QStringLiteral("（負の値があり、番号が%1からあふれて読まれています）").arg(TypeName(type));
    return text;
}

QString UnfillableRequiredColumn(OldDatabase& source, const SourceTable& table)
{
    const QString name = QString::fromLatin1(table.name);
    if (!source.hasTable(name))
        return {};
    const QStringList setByRun = PassedOver(table);
    const QStringList mayLack = MayLack(table);
    for (const QString& column : requiredColumns(name)) {
        if (setByRun.contains(column, Qt::CaseInsensitive))
            continue;
        const int type = source.columnType(name, column);
        if (type == 0 ? !mayLack.contains(column, Qt::CaseInsensitive)
                      : !TypeAgrees(table, column, type, currentSchemaType(name, column)))
            return name + QLatin1Char('.') + column;
    }
    return {};
}

QString UnfillableRequiredColumnText(OldDatabase& source, const SourceTable& table)
{
    const QString column = UnfillableRequiredColumn(source, table);
    const QString name = QString::fromLatin1(table.name);
    const QString own = column.section(QLatin1Char('.'), 1);
    const int type = source.columnType(name, own);
    if (type == 0)
        return QStringLiteral("%1 の列（値が必要な列がありません）").arg(column);
    return QStringLiteral("%1 の列（値が必要な列の型が違います：%2→%3）")
        .arg(column, TypeName(type), TypeName(currentSchemaType(name, own)));
}

QString TableWithContents(const QString& table, const QString& contents)
{
    return contents.isEmpty() ? table : QStringLiteral("%1（%2）").arg(table, contents);
}

std::optional<MismatchedColumns> CompareColumns(
    const SourceTable& table, const QList<ColumnType>& source, const QList<ColumnType>& current)
{
    const QString name = QString::fromLatin1(table.name);
    MismatchedColumns out { name, QString::fromUtf16(table.contents), {}, {}, {}, {} };
    const QStringList passedOver = PassedOver(table) + NameList(table.earlierOnly);
    const QStringList mayLack = MayLack(table);
    const auto find = [](const QList<ColumnType>& columns, const QString& column) -> const ColumnType* {
        for (const ColumnType& c : columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    };
    for (const ColumnType& c : source) {
        const ColumnType* in = find(current, c.name);
        if (!in) {
            if (!passedOver.contains(c.name, Qt::CaseInsensitive))
                out.extra << c.name;
        } else if (!TypeAgrees(table, c.name, c.type, in->type)) {
            out.changed << c.name;
            out.changedTypes << TypeName(c.type) + QStringLiteral("→") + TypeName(in->type);
        }
    }
    for (const ColumnType& c : current)
        if (!find(source, c.name) && !mayLack.contains(c.name, Qt::CaseInsensitive))
            out.lacked << c.name;
    // Only lacking columns (a sound file of an earlier schema), or only
    // holding more, is no sign of a name changed; the columns the source
    // holds beyond the current table lose nothing.
    const bool renamed = !out.extra.isEmpty() && !out.lacked.isEmpty();
    if (!renamed)
        out.extra.clear();
    if (!renamed && out.changed.isEmpty())
        return std::nullopt;
    // A table that is told is told with every column it loses: a column
    // lacked beside one of another type may be the one damage renamed.
    return out;
}

QList<MismatchedColumns> MismatchedSourceColumns(
    OldDatabase& source, dao::Database& db, const QList<const SourceTable*>& tables)
{
    QList<MismatchedColumns> out;
    for (const SourceTable* t : tables) {
        const QString name = QString::fromLatin1(t->name);
        if (!source.hasTable(name) || !HasTable(db, name))
            continue;
        if (auto mismatch = CompareColumns(*t, SourceColumnTypes(source, name), CurrentColumnTypes(db, name)))
            out << *mismatch;
    }
    return out;
}

QStringList ColumnsOfAnotherType(OldDatabase& source, dao::Database& db, const QString& table)
{
    const SourceTable* t = FindSourceTable(table);
    if (!t)
        return {};
    const auto mismatch = CompareColumns(*t, SourceColumnTypes(source, table), CurrentColumnTypes(db, table));
    return mismatch ? mismatch->changed : QStringList();
}

QString MismatchedColumnsText(const QList<MismatchedColumns>& tables)
{
    if (tables.isEmpty())
        return {};
    QString text
        = QStringLiteral("選択されたファイルの次のテーブルは、列の名前か型が現在のデータベースと合いません。"
                         "ファイルが壊れて列名や型が変わっている可能性があり、"
                         "これらの列の値は取り込まれません。");
    const QString separator = QStringLiteral("、");
    for (const MismatchedColumns& t : tables) {
        text += texts::kCrLf + QStringLiteral("・") + TableWithContents(t.table, t.contents);
        if (!t.extra.isEmpty())
            text += texts::kCrLf + QStringLiteral("　現在のデータベースにない列：") + t.extra.join(separator);
        if (!t.lacked.isEmpty())
            text += texts::kCrLf + QStringLiteral("　欠けている列：") + t.lacked.join(separator);
        if (!t.changed.isEmpty()) {
            QStringList changed;
            for (qsizetype i = 0; i < t.changed.size(); ++i)
                changed << QStringLiteral("%1（%2）").arg(t.changed[i], t.changedTypes[i]);
            text += texts::kCrLf + QStringLiteral("　型が違う列：") + changed.join(separator);
        }
    }
    return text;
}

QString MismatchedColumnsQuestion(const QList<MismatchedColumns>& tables)
{
    if (tables.isEmpty())
        return {};
    return MismatchedColumnsText(tables) + texts::kCrLf + texts::kGoOn;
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
