#pragma once

#include "db/DbSession.h"
#include "import/OldDatabase.h"
#include "import/SourceTables.h"
#include "platform/dao/Dao.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace tvn::import {

// Where a run of the import screen reports: its result list (one row per
// source row) and its status bar.
class ImportList {
public:
    virtual ~ImportList() = default;
    // Panel 1: the state of the run.
    virtual void setState(const QString& text) = 0;
    // Panel 2: the row being taken, and at the end the count.
    virtual void setProgress(const QString& text) = 0;
    // Adds a row with the texts of its columns; answers its number.
    virtual int addRow(const QStringList& texts) = 0;
    virtual void setText(int row, int column, const QString& text) = 0;
    // Selects the row and scrolls it into view.
    virtual void showRow(int row) = 0;
    // Redraws the list at once.
    virtual void redraw() = 0;
};

// How a run ended.
struct RunEnd {
    enum class Kind {
        Completed, // every source row was handled (each marked ○, "-" or ×)
        Refused, // the source lacks the run's table or key: nothing read or written
        OpenFailed, // a table could not be opened: nothing written
        Failed, // the database refused what was written: nothing of the run stays
        SourceFailed, // the source could not be read during the run: nothing of the run stays
        NothingTaken, // a whole import took no patient: its clearing is rolled back
    };
    Kind kind = Kind::Completed;
    int count = 0; // rows handled without error
    int imported = 0; // public-expense kinds added
    db::DbFault fault; // Refused, Failed, SourceFailed and NothingTaken: what the user is told
};

// The columns of the result list in each mode of SetupResultList: 0 the
// providers, 1 the insurers and the public-expense kinds, 2 the patients.
struct ListColumn {
    QString header;
    int twips = 0;
};
QList<ListColumn> ResultListColumns(int mode);

// The texts of the status bar and the list that the runs share.
namespace texts {
inline const QString kTaking = QStringLiteral("Tavenna(Ver.4)DBから取込中...");
inline const QString kDone = QStringLiteral("取込完了");
inline const QString kDbError = QStringLiteral("DBエラー発生");
inline const QString kStopped = QStringLiteral("取込中止");
inline const QString kOk = QStringLiteral("○");
// The line break of the messages.
inline const QString kCrLf = QStringLiteral("\r\n");
// The closing line of the questions asked before a run.
inline const QString kGoOn = QStringLiteral("取り込みを続けてよろしいですか？");
} // namespace texts

// A failure as the user is told it: the error's number, ":" and its
// description; a refused text (RefusedText) by what refuses it.
QString ErrorText(const std::exception& e);
// What "結果" says of a row that failed: "× " and ErrorText.
QString FailureMark(const std::exception& e);

// A value of the source that the current database does not store (a text
// CheckStoredText refuses, or a value its column refuses: SetSourceValue):
// the row, or the patient, it belongs to is not taken.
class RefusedText : public std::exception {
public:
    RefusedText(const QString& table, const QString& column, const QString& value, const QString& reason);
    const char* what() const noexcept override { return utf8_.constData(); }
    // The table, the column and the value (shown in part when it is long,
    // control characters as <CR>, <LF>, <0x01>), and what refuses it.
    const QString& message() const { return message_; }

private:
    QString message_;
    QByteArray utf8_;
};
// Throws RefusedText when the text may not be stored in the column of the
// table: when it holds a character CP932 cannot encode (every claim file and
// form writes CP932), or a control character other than TAB, of which a Memo
// column (memo true) takes CR LF as a pair.
void CheckStoredText(const QString& table, const QString& column, const QString& text, bool memo);

// The refusal of a run whose source lacks the table or the column that
// picks its rows (the key of a master, m_insd's pat_id), or holds that
// column as another type or a narrower whole number than the current
// database (UnsoundPickingColumn); "" when the source has both, sound.
QString MissingForRun(OldDatabase& source, const QString& table);
// The end of a run refused for that message.
RunEnd RefusedRun(const QString& message);
// Rolls back the savepoint of a row (or patient) that failed. When even that
// fails, the transaction is lost and the run's commit fails in its turn.
void RollbackSavepoint(dao::Database& db) noexcept;
// The end of a run whose transaction failed: nothing of it stays, so the
// rows marked as taken are marked with the failure. A SourceFailure ends it
// as SourceFailed, told by SourceFailedMessage.
RunEnd FailedRun(const std::exception& e, ImportList& list, const std::vector<int>& taken, int resultCol);
// What the user is told when the source cannot be read (before or during a
// run): the run is stopped, the current database is unchanged, and the
// failure's number and description.
QString SourceFailedMessage(const std::exception& e);

// Whether path names the file of the current database (DbFilePath).
bool IsCurrentDatabase(const QString& path);

// Sets column i of the row being written (between AddNew()/Edit() and
// Update()) to a value of the source. A value the column does not take is
// never dropped: throws RefusedText, naming the table, the column, the
// value and why, for a text CheckStoredText refuses, a text longer than a
// Text column (counted in characters, as the database counts them) and a
// value the column's type cannot hold. An empty text in a column that takes
// none is not set (answers false): both mean no value, and the column keeps
// what it had.
bool SetSourceValue(dao::Recordset& target, int i, const tvn::Value& v);

// The column copy rule of every run: each column of the source row, in the
// source's order, goes into the current row's column of the same name
// (names compared without regard to case) through SetSourceValue. A column
// the current table lacks, and the columns the run sets itself or leaves
// out, are passed over.
class ColumnCopy {
public:
    ColumnCopy(const OldRows& source, const dao::Recordset& target, const QStringList& excluded);
    // Between target.AddNew()/Edit() and Update().
    void copy(const OldRows& source, dao::Recordset& target) const;

private:
    std::vector<std::pair<int, int>> pairs_; // source column, target column
};

// Whether the current database has the table.
bool HasTable(dao::Database& db, const QString& table);

// The name of a column's type (a dao::DataType) as the questions and
// refusals name it, after the names the earlier version's users know
// ("長整数型", "日付/時刻型"); text and memo are both "テキスト型".
QString TypeName(int type);

// A column and its type (a dao::DataType).
struct ColumnType {
    QString name;
    int type = 0;
};
// The columns of the source's table, in the table's order, with their
// types.
QList<ColumnType> SourceColumnTypes(OldDatabase& source, const QString& table);
// The columns of the current database's table, with their types; none when
// it lacks the table.
QList<ColumnType> CurrentColumnTypes(dao::Database& db, const QString& table);

// Whether the source's column, of type `source`, may fill the current
// table's column of type `current`: both are of one kind (text and memo
// are one kind, the whole numbers another, the floating numbers a third;
// a text too long for its column is refused when it is copied) and the
// source's is no narrower: a Byte or an Integer where the current column
// is wider holds each value's low bits only, and a Single where it is a
// Double the low half of each value's bytes. Or the source holds the type
// the earlier version gave the column (SourceTable's earlierTypes). Damage
// that keeps the kind and the width (a Long that stays a Long) cannot be
// seen. No current table has a binary, GUID or decimal column, and the
// source's values of such columns are not read.
bool TypeAgrees(const SourceTable& table, const QString& column, int source, int current);

// The first column that picks the table's rows (PickingColumns, and
// the column of the parent its rows hang from, with the parent's own) that
// the source lacks, holds as a type of another kind, or holds as a
// narrower whole number than the current schema's (but for a type the
// earlier version gave it, unless it holds a negative value, which a
// number above that type's range reads as), as "table.column"; "" when all
// are sound. The values of such a column would pick none of the rows, or
// the wrong ones.
QString UnsoundPickingColumn(OldDatabase& source, const SourceTable& table);
// How the question names that column: "table.column の列", with why for a
// column of the earlier version's type that holds a negative value.
QString UnsoundPickingColumnText(OldDatabase& source, const SourceTable& table);

// The first column the current table requires of every row (Required, or
// in its primary key, and neither numbered by the database nor given a
// default) that the copy rule would fill but cannot: the source holds it
// as a type that does not agree with the current column's (TypeAgrees),
// or lacks it where a sound file never does (not MayLack); as
// "table.column", "" when none, or when the source lacks the table. Each
// of the table's rows would be refused for it, so the table is left out
// whole rather than the column.
QString UnfillableRequiredColumn(OldDatabase& source, const SourceTable& table);
// How the question names that column: "table.column の列" with why.
QString UnfillableRequiredColumnText(OldDatabase& source, const SourceTable& table);

// A table of the source whose columns do not agree with the current
// table's: it holds columns of another kind of type, or it both holds a
// column the current table lacks and lacks one the run would copy, as when
// damage changed a byte of a column's name. The copy rule would leave each
// such column without a value in every row.
struct MismatchedColumns {
    QString table;
    QString contents;
    QStringList extra; // the source's columns the current table lacks, in the source's order (only
                       // when it lacks one too)
    QStringList lacked; // the current table's columns the source lacks, in the current table's order
    QStringList changed; // the source's columns of another type, in the source's order
    QStringList changedTypes; // for each of them: "旧の型→現在の型"
};

// How a question names a table: with what it holds when that is given
// ("f05（訪問看護の情報提供書）").
QString TableWithContents(const QString& table, const QString& contents);

// Compares the columns of a source table with the current table's (names
// without regard to case). The columns the source may lack (MayLack) count
// as present in the source; the columns the run passes over (PassedOver)
// and those only the earlier version had (earlierOnly) are never columns
// the current table lacks. Answers the table when it has a column of
// another type (TypeAgrees), or both holds a column the current table
// lacks and lacks one the run would copy; nothing when it only lacks
// columns (a sound file of an earlier schema) or only holds more. A table
// answered names every column it lacks.
std::optional<MismatchedColumns> CompareColumns(
    const SourceTable& table, const QList<ColumnType>& source, const QList<ColumnType>& current);
// CompareColumns for each of the tables that both databases have, in the
// order given.
QList<MismatchedColumns> MismatchedSourceColumns(
    OldDatabase& source, dao::Database& db, const QList<const SourceTable*>& tables);
// The columns of the source's table whose type does not agree with the
// current table's (TypeAgrees): the copy rule passes them over.
QStringList ColumnsOfAnotherType(OldDatabase& source, dao::Database& db, const QString& table);
// What the question before a run says of such tables ("" when none): that
// the file may be damaged, and per table the columns the current database
// lacks and the columns the table lacks, and the columns whose type
// differs, whose values are not taken.
QString MismatchedColumnsText(const QList<MismatchedColumns>& tables);
// The question itself: MismatchedColumnsText and whether to go on ("" when
// none).
QString MismatchedColumnsQuestion(const QList<MismatchedColumns>& tables);

} // namespace tvn::import
