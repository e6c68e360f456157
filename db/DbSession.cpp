/*
 * Opens the main database for a piece of work and turns failures into DbFault values. A Main
 * session owns its connection and closes it in its destructor. Claim sessions share one static
 * ClaimConnection: each that gets a connection adds itself to the count, and the one that brings
 * the count to zero closes it. A failed opening still yields a session, with a fault and no
 * connection. The shared state has no lock, so claim sessions belong on one thread.
 */
#include "db/DbSession.h"

#include "db/LiveDatabase.h"
#include "db/Log.h"
#include "db/MainDatabase.h"
#include "platform/dao/Error.h"
#include "platform/types/Seams.h"
#include "platform/win/MsgBox.h"

#include <QFileInfo>
#include <utility>

namespace tvn::db {

namespace {

// The claim work's connection and who uses it.
struct ClaimConnection {
    dao::DatabasePtr db;
    dao::RecordsetPtr svcCd; // m_svc_cd, opened on first use
    // Counts anonymous sessions too, so it can be higher than the number of holders.
    int sessions = 0;
    QStringList holders;
    KeptRows<QHash<QString, QVariant>> runValues;

    // The recordset and the kept values go before the connection they came from. A failing Close
    // is only logged, since this also runs from a destructor, and the pointer is dropped either
    // way. The count and the holders are left to the caller.
    void close() noexcept
    {
        svcCd.reset();
        runValues.forget();
        if (db) {
            try {
                db->Close();
            } catch (const std::exception& e) {
                qCWarning(lcDb) << "closing the claim connection failed:" << failureText(e);
            }
        }
        db.reset();
    }
};

ClaimConnection& claimConnection()
{
    static ClaimConnection c;
    return c;
}

// A test that ends with a session leaked (it cannot, but a crash of one
// test must not poison the next) starts the next one closed.
const SeamReset resetClaimConnection([] {
    ClaimConnection& c = claimConnection();
    c.close();
    c.sessions = 0;
    c.holders.clear();
});

// Opens the main database file without asking anybody anything.
dao::DatabasePtr openFile(bool exclusive, bool readOnly, DbFault& fault)
{
    // The path is tested again below because it may still be empty after this call.
    if (DbFilePath.isEmpty())
        OpenAndUpgradeDB();
    if (DbFilePath.isEmpty() || !QFileInfo(DbFilePath).isFile()) {
        fault = { dao::errFileNotFound, DbFaultText(dao::errFileNotFound, QString()) };
        return nullptr;
    }
    try {
        return dao::DBEngine::defaultWorkspace().OpenDatabase(DbFilePath, exclusive, readOnly);
    } catch (const std::exception& e) {
        fault = DbFaultOf(e);
        // The engine's text is saved first, as the next line replaces message with the text for
        // the user.
        fault.cause = fault.message;
        fault.message = DbFaultText(fault.number, fault.message);
        qCWarning(lcDb) << "opening" << DbFilePath << "failed:" << failureText(e);
        return nullptr;
    }
}

} // namespace

QString DbFaultText(int number, const QString& description)
{
    switch (number) {
    case dao::errInvalidPath:
        return QStringLiteral("データベースファイルのパスが不正です。");
    case dao::errFileNotFound:
    case dao::errBadFileName:
        return QStringLiteral("ファイル '") + DbFilePath + QStringLiteral("' が見つかりませんでした。");
    case dao::errDatabaseLocked:
    case dao::errTableLocked: {
        // The engine's refusal names who has the file open: it follows on a
        // line of its own (once, however often the text is made).
        const QString held = QStringLiteral("ほかのユーザによって排他ロックされているようです。");
        // An empty description gives the sentence alone, and one that already begins with it comes
        // back unchanged, so passing a finished text through again does not double it.
        if (description.isEmpty() || description.startsWith(held))
            return description.isEmpty() ? held : description;
        return held + QStringLiteral("\r\n") + description;
    }
    case dao::errCannotOpenFile:
    case dao::errCannotUpdateField:
        return QStringLiteral("ほかのユーザによって排他ロックされているようです。");
    default:
        return description;
    }
}

DbFault DbFaultOf(const std::exception& e)
{
    // Only a dao::Error carries a number and a unit; other exceptions get number 0 and their
    // what() text read as UTF-8.
    if (const auto* error = dynamic_cast<const dao::Error*>(&e)) {
        DbFault fault { error->number(), error->description() };
        fault.unit = error->unit();
        return fault;
    }
    return { 0, QString::fromUtf8(e.what()) };
}

DbFault DbFaultOf(const std::exception& e, const dao::Database& db)
{
    DbFault fault = DbFaultOf(e);
    // A unit named by the error itself wins; the database is asked only when there is none.
    if (fault.unit.isEmpty())
        fault.unit = db.lostUnit();
    return fault;
}

void ShowDbFault(const DbFault& fault, const QString& title)
{
    win::MsgBox(fault.message, fault.style, title.isEmpty() ? fault.title : title);
}

void ShowDbFaults(const DbFaults& faults)
{
    for (const DbFault& fault : faults)
        ShowDbFault(fault);
}

DbFault PlainDbFault(const std::exception& e)
{
    DbFault fault = DbFaultOf(e);
    fault.style = win::vbOKOnly;
    return fault;
}

DbSession DbSession::Main(bool readOnly)
{
    DbSession s(Kind::Main, QString());
    s.db_ = openFile(false, readOnly, s.fault_);
    return s;
}

DbSession DbSession::Claim(const QString& holder)
{
    DbSession s(Kind::Claim, holder);
    ClaimConnection& c = claimConnection();
    // A connection that is no longer open is cleared first, so that its recordset and kept values
    // are not used with the new one.
    if (!c.db || !c.db->isOpen()) {
        c.close();
        // Whether the file is held exclusively is settled here, by the session that opens it;
        // later ones join without changing it.
        c.db = openFile(!holder.isEmpty(), false, s.fault_);
        // Returning before the count goes up leaves joined_ false, so the destructor gives back
        // nothing.
        if (!c.db)
            return s;
    }
    ++c.sessions;
    if (!holder.isEmpty())
        c.holders << holder;
    s.joined_ = true;
    s.db_ = c.db;
    return s;
}

DbSession::DbSession(Kind kind, QString holder)
    : kind_(kind)
    , holder_(std::move(holder))
{
}

// Taking joined_ and db_ away from the other object means that only one of the two lowers the
// count or closes the connection.
DbSession::DbSession(DbSession&& other) noexcept
    : kind_(other.kind_)
    , holder_(std::move(other.holder_))
    , db_(std::move(other.db_))
    , fault_(std::move(other.fault_))
    , recordsets_(std::move(other.recordsets_))
    , joined_(std::exchange(other.joined_, false))
{
    other.db_.reset();
    other.recordsets_.clear();
}

DbSession::~DbSession()
{
    // Recordsets go first, while their connection is still open.
    releaseRecordsets();
    if (kind_ == Kind::Main) {
        if (db_) {
            try {
                db_->Close();
            } catch (const std::exception& e) {
                qCWarning(lcDb) << "closing a connection failed:" << failureText(e);
            }
        }
        return;
    }
    db_.reset();
    if (!joined_)
        return;
    ClaimConnection& c = claimConnection();
    if (!holder_.isEmpty()) {
        // One entry is removed for each session: with A, B, A held, the end of one A session
        // leaves A, B.
        const qsizetype at = c.holders.lastIndexOf(holder_);
        if (at >= 0)
            c.holders.removeAt(at);
    }
    // With two sessions alive the first to end leaves 1 and the connection stays; the second
    // reaches 0 and closes it. The count is set back to 0 in case it fell below, as when it was
    // reset while a session lived.
    if (--c.sessions <= 0) {
        c.sessions = 0;
        c.close();
    }
}

// The reference stays good while further recordsets are kept, since the vector stores pointers,
// and ends with releaseRecordsets() or the session. Without a connection the error thrown carries
// the text of the opening fault.
dao::Recordset& DbSession::keep(const QString& source, int type, int options, const QList<tvn::Value>& params)
{
    if (!db_)
        throw dao::Error(dao::errObjectInvalid, fault_.message);
    recordsets_.push_back(db_->OpenRecordset(source, type, options, params));
    return *recordsets_.back();
}

// Pops one at a time because vector::clear() promises no order. The shared m_svc_cd recordset is
// not among these and stays open.
void DbSession::releaseRecordsets() noexcept
{
    // The latest first, as they were opened on one another's results.
    while (!recordsets_.empty())
        recordsets_.pop_back();
}

dao::Recordset& DbSession::svcCdTable()
{
    if (kind_ != Kind::Claim || !db_)
        throw dao::Error(dao::errObjectInvalid, QStringLiteral("サービスコードの接続が開いていません。"));
    ClaimConnection& c = claimConnection();
    // Stored with the shared connection and not in recordsets_, so it outlives the session that
    // opened it. Callers should set the index they need before seeking, as another session may
    // have changed it.
    if (!c.svcCd)
        c.svcCd = db_->OpenRecordset(QStringLiteral("m_svc_cd"), dao::dbOpenTable);
    return *c.svcCd;
}

// Values added through one session are seen by the others on the connection. The reference must
// not be kept past the connection's closing, which forgets them.
QHash<QString, QVariant>& DbSession::runValues()
{
    if (kind_ != Kind::Claim || !db_)
        throw dao::Error(dao::errObjectInvalid, QStringLiteral("サービスコードの接続が開いていません。"));
    // Nothing is read up front: the claim work adds what it reads.
    return claimConnection().runValues.get(*db_, [](dao::Database&) { return QHash<QString, QVariant>(); });
}

// Anonymous sessions are not listed, so an empty list does not mean that the connection is closed.
QStringList ClaimHolders()
{
    return claimConnection().holders;
}

bool ClaimConnectionOpen()
{
    const ClaimConnection& c = claimConnection();
    return c.db && c.db->isOpen();
}

} // namespace tvn::db
