#pragma once

#include "db/DbSession.h"
#include "platform/dao/Dao.h"

#include <QHash>
#include <QString>
#include <optional>

namespace tvn::masters {

// The insurance model reads the database once per question: the first lookup
// of a question (a month of care levels, a list of entitlements, the
// medical-insurance periods of a month) takes a connection and opens one read
// transaction on it, and every lookup the question makes in between reads
// through that same transaction. Nothing outlives the question, so a change
// saved before the next question is always seen.
//
// A caller that asks many questions in a row (a claim run over every patient,
// the voucher dialog's load) keeps its own db::DbSession for the run and
// names it with a KeptConnection; the questions then reuse its connection
// instead of opening the database each time. A run that only reads may go
// further and keep one read transaction for its whole length (a read-only
// session, DbSession::Main(true), with BeginTrans): the questions then take
// no lock of their own, but nobody can write to the file until that
// transaction ends.
class KeptConnection {
public:
    // Names the owner's session, which must outlive this object. A writable
    // connection outside a transaction is read statement by statement (a
    // read transaction on it would take the write lock); a read-only one, or
    // one inside the caller's transaction, gets one read transaction (a
    // savepoint) per question. A session that could not open keeps nothing:
    // db() is null and each question opens a session of its own.
    explicit KeptConnection(const db::DbSession& session);
    ~KeptConnection();
    KeptConnection(const KeptConnection&) = delete;
    KeptConnection& operator=(const KeptConnection&) = delete;

    dao::Database* db() const { return session_.ok() ? &session_.db() : nullptr; }

private:
    friend class Question;
    friend const db::DbSession* KeptSession();
    const db::DbSession& session_;
    KeptConnection* outer_ = nullptr;
};

// The fields of a public-expense kind that an entitlement carries.
struct PubExpKindFields {
    int pubExpNo = 0;
    QString kouban;
    QString lawNo;
    QString name;
    QString shortName;
};

// The session the innermost KeptConnection names, or null outside one or
// when that session could not open: other reads of the caller's run may go
// through it instead of opening the database again. Such a reader must not
// close its connection.
const db::DbSession* KeptSession();

struct QuestionState;

// One question: the connection it reads through (the kept one, the one of the
// question it is part of, or one opened for it). Questions made while another
// is open are part of it.
class Question {
public:
    Question();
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
    QuestionState* state_ = nullptr; // owned by the outermost question
    bool outermost_ = false;
};

} // namespace tvn::masters
