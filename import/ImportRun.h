#pragma once

#include "db/DbSession.h"
#include "import/OldDatabase.h"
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

// The table and key column without which a run cannot work; "" when the
// source has both, else the message that refuses the file.
QString MissingForRun(OldDatabase& source, const QString& table, const QString& key);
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

// A table that a run copies by the column copy rule: its name, what it holds
// as the station's staff call it ("" when the name says enough), and the
// columns the run sets itself or leaves out of the copy, which the source
// may lack without loss.
struct CopiedTable {
    QString table;
    QString contents;
    QStringList setByRun;
};

// A table of the source whose columns look renamed: it holds columns the
// current table lacks and lacks columns the run would copy, as when damage
// changed a byte of a column's name. The copy rule would skip the first and
// leave the second without a value, in every row.
struct RenamedColumns {
    QString table;
    QString contents;
    QStringList extra; // the source's columns the current table lacks, in the source's order
    QStringList lacked; // the current table's columns the source lacks, in the current table's order
};

// How a question names a table: with what it holds when that is given
// ("f05（訪問看護の情報提供書）").
QString TableWithContents(const QString& table, const QString& contents);

// Compares the columns of a source table with the current table's (names
// without regard to case; the columns the run sets itself or leaves out
// count as present in the source). Answers the table when it both holds a
// column the current table lacks and lacks one the run would copy; nothing
// when it only lacks columns (a sound file of an earlier schema) or only
// holds more.
std::optional<RenamedColumns> CompareColumns(
    const CopiedTable& table, const QStringList& source, const QStringList& current);
// CompareColumns for each of the tables that both databases have, in the
// order given.
QList<RenamedColumns> RenamedSourceColumns(
    OldDatabase& source, dao::Database& db, const QList<CopiedTable>& tables);
// What the question before a run says of such tables ("" when none): that
// the file may be damaged, and per table the columns the current database
// lacks and the columns the table lacks, whose values are not taken.
QString RenamedColumnsText(const QList<RenamedColumns>& renamed);
// The question itself: RenamedColumnsText and whether to go on ("" when
// none).
QString RenamedColumnsQuestion(const QList<RenamedColumns>& renamed);

} // namespace tvn::import
