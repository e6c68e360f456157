#pragma once

#include "db/DbSession.h"
#include "platform/dao/Dao.h"

#include <QHash>
#include <QString>
#include <optional>

namespace tvn::masters {

// The insurance model reads the database once per question: a lookup
// opens a question, which takes a connection and, where it may, one read
// transaction on it; everything the lookup reads in between goes through that
// same transaction, and the parts it builds (the entitlements of a list, the
// periods of a month) are handed the question. Nothing outlives the question,
// so a change saved before the next question is always seen.
//
// A run that asks many questions (a claim run over every patient, the voucher
// dialog's load) passes its own connection to each lookup, which then reads
// through it, inside whatever transaction the run is in. A run that only
// reads may keep one read transaction for its whole length (a read-only
// session, DbSession::Main(true), with BeginTrans): the questions then take no
// lock of their own, but nobody can write to the file until that transaction
// ends. A lookup given no connection opens a read-only session of its own.
// The fields of a public-expense kind that an entitlement carries.
struct PubExpKindFields {
    int pubExpNo = 0;
    QString kouban;
    QString lawNo;
    QString name;
    QString shortName;
};

struct QuestionState;

// One question: the connection it reads through. run is the caller's
// connection, or null for a read-only session of the question's own. A
// writable connection outside a transaction is read statement by statement (a
// read transaction on it would take the write lock); a read-only one, or one
// inside the caller's transaction, gets one read transaction (a savepoint) for
// the question.
class Question {
public:
    explicit Question(dao::Database* run);
    ~Question();
    Question(const Question&) = delete;
    Question& operator=(const Question&) = delete;

    // Null when the database could not be opened (nothing is shown).
    dao::Database* db() const;

    // The kind row of m_pub_exp with this number ("SELECT * FROM m_pub_exp
    // WHERE pub_exp_no=" and the number, the first row), read once per
    // question; nullopt when there is none. Throws dao::Error when the
    // database cannot be opened or read.
    std::optional<PubExpKindFields> kind(int pubExpNo);

private:
    QuestionState* state_ = nullptr;
};

} // namespace tvn::masters
