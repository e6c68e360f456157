#include "masters/Question.h"

#include "db/MainDatabase.h"
#include "masters/Log.h"

namespace tvn::masters {

struct QuestionState {
    dao::DatabasePtr db;
    bool inTransaction = false;
    QHash<int, std::optional<PubExpKindFields>> kinds;
};

namespace {
KeptConnection* g_kept = nullptr;
QuestionState* g_question = nullptr;

// Read-only, so that its read transaction takes no write lock.
dao::DatabasePtr openForReading()
{
    try {
        return db::OpenMainDataBase(QString(), false, true);
    } catch (const std::exception& e) {
        qCWarning(lcMasters) << "opening the database failed:" << e.what();
        return nullptr;
    }
}
}

KeptConnection::KeptConnection()
    : KeptConnection(openForReading())
{
}

KeptConnection::KeptConnection(dao::DatabasePtr db)
    : db_(std::move(db))
    , outer_(g_kept)
{
    g_kept = this;
}

KeptConnection::~KeptConnection()
{
    g_kept = outer_;
}

dao::DatabasePtr KeptDatabase()
{
    return g_kept ? g_kept->db_ : nullptr;
}

Question::Question()
{
    if (g_question) {
        state_ = g_question;
        return;
    }
    outermost_ = true;
    state_ = new QuestionState;
    g_question = state_;
    state_->db = g_kept ? g_kept->db_ : openForReading();
    dao::Database* db = state_->db.get();
    if (db && (db->readOnly() || db->transactionLevel() > 0)) {
        try {
            db->BeginTrans();
            state_->inTransaction = true;
        } catch (const std::exception& e) {
            // The question still reads, statement by statement.
            qCWarning(lcMasters) << "no read transaction for the question:" << e.what();
        }
    }
}

Question::~Question()
{
    if (!outermost_)
        return;
    if (state_->inTransaction) {
        try {
            state_->db->CommitTrans();
        } catch (const std::exception& e) {
            qCWarning(lcMasters) << "ending the read transaction failed:" << e.what();
            // Its level must end all the same (as in a transaction that SQLite
            // has rolled back), or the caller's own commit would meet it.
            try {
                state_->db->Rollback();
            } catch (const std::exception&) {
            }
        }
    }
    g_question = nullptr;
    delete state_;
}

dao::Database* Question::db() const
{
    return state_->db.get();
}

std::optional<PubExpKindFields> Question::kind(int pubExpNo)
{
    if (auto it = state_->kinds.constFind(pubExpNo); it != state_->kinds.constEnd())
        return *it;
    if (!db())
        throw dao::Error(dao::errCannotOpenFile, QStringLiteral("データベースが開けません。"));
    auto rs = db()->OpenRecordset(
        QStringLiteral("SELECT * FROM m_pub_exp WHERE pub_exp_no=?"), dao::dbOpenSnapshot, 0, { pubExpNo });
    std::optional<PubExpKindFields> kind;
    if (!rs->Eof()) {
        kind.emplace();
        kind->pubExpNo = int(rs->value(QStringLiteral("pub_exp_no")).toInt());
        kind->kouban = rs->value(QStringLiteral("pub_exp_kouban")).toString();
        kind->lawNo = rs->value(QStringLiteral("law_no")).toString();
        kind->name = rs->value(QStringLiteral("pub_exp_nm")).toString();
        kind->shortName = rs->value(QStringLiteral("pub_exp_snm")).toString();
    }
    state_->kinds.insert(pubExpNo, kind);
    return kind;
}

} // namespace tvn::masters
