#pragma once

#include "platform/dao/Dao.h"
#include "platform/win/MsgBox.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <exception>
#include <type_traits>
#include <utility>
#include <vector>

namespace tvn::db {

// A failure to reach or use the database, as logic code hands it back: the
// screen that asked for the work shows it (ShowDbFault). Logic code shows
// nothing itself.
struct DbFault {
    DbFault() = default;
    DbFault(int number, QString message, int style = win::vbCritical, QString title = {})
        : number(number)
        , message(std::move(message))
        , style(style)
        , title(std::move(title))
    {
    }

    int number = 0; // Jet's error number; 0 when the failure is not the layer's own
    QString message; // what the user is shown
    int style = win::vbCritical; // the box's icon and button, as MsgBox takes them
    QString title; // the box's title; "" for the default
    // The unit of work (a named dao::Transaction) whose transaction the
    // database lost, when the failure cost one; "" otherwise. For the log
    // and the developer: the user is told the message.
    QString unit;
    // The engine's own description where message is this program's text for
    // the failure (a refused opening: the engine's names who holds the file).
    QString cause;

    bool isFault() const { return number != 0 || !message.isEmpty(); }
};

// What one piece of logic met that the user is to be told, in the order met
// (a failure, or rows it could not show): the screen that asked for the work
// shows them all (ShowDbFaults) where the work once showed each itself.
using DbFaults = std::vector<DbFault>;

// The fault of a caught failure: a dao::Error's number and description,
// another exception's own text.
DbFault DbFaultOf(const std::exception& e);
// The same for a failure met on db: when db's transaction is lost, the fault
// names the unit of work that lost it.
DbFault DbFaultOf(const std::exception& e, const dao::Database& db);
// What the user is told when the database cannot be opened: the file is
// missing, its path is not valid, another user holds it (for 3006 and 3008
// with the error's description, which names who, on the next line);
// otherwise the error's own description.
QString DbFaultText(int number, const QString& description);
// Shows the fault's message with its icon and button (the critical icon and
// OK unless the fault names others) and its title; a title given here goes
// before the fault's own, "" gives the default title. For screens only.
void ShowDbFault(const DbFault& fault, const QString& title = {});
// Shows each fault in the order met. For screens only.
void ShowDbFaults(const DbFaults& faults);
// For screens: runs work(faults) with a collection of its own, shows what it
// met at once (so the boxes come where the work once showed them) and
// answers work's result.
template <class Work> auto ShowingDbFaults(Work work)
{
    DbFaults faults;
    if constexpr (std::is_void_v<decltype(work(faults))>) {
        work(faults);
        ShowDbFaults(faults);
    } else {
        auto result = work(faults);
        ShowDbFaults(faults);
        return result;
    }
}
// The fault of a caught failure shown as its description alone in a plain
// box (OK only, no icon, default title).
DbFault PlainDbFault(const std::exception& e);

// One piece of database work and everything it holds: its connection, its
// holder and the recordsets it opened live and end with the object, on every
// exit path (also when an exception leaves the work). Opening never shows
// anything: a failure is a fault the caller hands to its screen.
//
// Two kinds of session reach the same file (DbFilePath):
//  - Main(): a connection of its own, shared with other users of the file,
//    closed when the session ends.
//  - Claim(holder): the one connection the claim work shares inside this
//    process (the month conversion, the voucher build, the fixing run, the
//    print hub, the medical builders). A session with a holder name registers
//    it for its lifetime; a session without one is an anonymous lookup that
//    rides along. The connection opens with the first session and closes when
//    the last one ends; when the first session has a holder it opens
//    exclusively, so that other processes are refused (with the name of this
//    program's user, host and process in the lock file) while the run lasts,
//    and this process's own other connections go on working. A session that
//    opens it anonymously keeps it shared for the sessions that join.
//    Holder names of the claim work: "MakeSvcDtlTable", "Conv2SvcDtl",
//    "PrepareSvcUseLines", "ConvNPB2R_NIB", "CreateMedBillForPat",
//    "CalCResult", "LockForPrint". The builders a run calls (the claim
//    tables, the medical statements) take the run's connection as an
//    argument and open none of their own.
class DbSession {
public:
    static DbSession Main(bool readOnly = false);
    static DbSession Claim(const QString& holder);

    DbSession(DbSession&& other) noexcept;
    DbSession& operator=(DbSession&&) = delete;
    DbSession(const DbSession&) = delete;
    DbSession& operator=(const DbSession&) = delete;
    // Closes the session's recordsets, then ends its hold (and closes the
    // connection when nobody else holds it).
    ~DbSession();

    // False when the database could not be opened; fault() then says why.
    bool ok() const { return db_ != nullptr; }
    const DbFault& fault() const { return fault_; }
    const QString& holder() const { return holder_; }

    // The open connection; only while ok().
    dao::Database& db() const { return *db_; }

    // Opens a recordset that the session keeps until it ends or
    // releaseRecordsets(). Throws dao::Error as OpenRecordset does.
    dao::Recordset& keep(
        const QString& source, int type = 0, int options = 0, const QList<tvn::Value>& params = {});
    // Closes the kept recordsets now (before a transaction they read in is
    // rolled back, say).
    void releaseRecordsets() noexcept;

    // The table recordset of m_svc_cd on the claim connection, opened by the
    // first session that asks and kept while the connection is open; its
    // index and position are shared by every session on it. Throws
    // dao::Error; only for claim sessions.
    dao::Recordset& svcCdTable();

    // Values the claim work reads once and asks for again and again (an
    // office's discount, the offices of an area addition), keyed by what was
    // read: kept with the claim connection (KeptRows) and dropped when it
    // closes or when the file has changed since they were read (a commit of
    // this run or of anybody else, a rollback, another file), so that nothing
    // read outlives the run, the file or a change made to it. Throws
    // dao::Error; only for claim sessions.
    QHash<QString, QVariant>& runValues();

private:
    enum class Kind { Main, Claim };
    DbSession(Kind kind, QString holder);

    Kind kind_;
    QString holder_;
    dao::DatabasePtr db_;
    DbFault fault_;
    std::vector<dao::RecordsetPtr> recordsets_;
    bool joined_ = false; // counted among the claim connection's sessions
};

// For the reads of a screen: runs work(db) on a read-only session of its
// own and answers the fault met opening or reading; none when it went
// through.
template <class Work> DbFault ReadOnMainDatabase(Work&& work)
{
    DbSession session = DbSession::Main(true);
    if (!session.ok())
        return session.fault();
    try {
        work(session.db());
    } catch (const std::exception& e) {
        return DbFaultOf(e);
    }
    return {};
}

// The holder names of the claim sessions alive now, in the order they began
// (a name appears once for each session that uses it).
QStringList ClaimHolders();
// Whether the claim connection is open (some claim session is alive).
bool ClaimConnectionOpen();

} // namespace tvn::db
