#include "masters/Question.h"

#include "masters/Log.h"

namespace tvn::masters {

struct QuestionState {
    std::optional<db::DbSession> own; // when the caller passed no connection
    dao::Database* db = nullptr;
    bool inTransaction = false;
    QHash<int, std::optional<PubExpKindFields>> kinds;
};

Question::Question(dao::Database* run)
    : state_(new QuestionState)
{
    if (run) {
        state_->db = run;
    } else {
        // Read-only, so that its read transaction takes no write lock.
        state_->own.emplace(db::DbSession::Main(true));
        if (state_->own->ok())
            state_->db = &state_->own->db();
        else
            qCWarning(lcMasters) << "opening the database failed:" << state_->own->fault().message;
    }
    dao::Database* db = state_->db;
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
    delete state_;
}

dao::Database* Question::db() const
{
    return state_->db;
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
