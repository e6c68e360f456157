#pragma once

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
// A caller that asks many questions in a row (a claim run over every patient)
// keeps one connection for its run with a KeptConnection; the questions then
// reuse it instead of opening the database each time. A run that only reads
// may go further and keep one read transaction for its whole length (a
// read-only connection of its own with BeginTrans, given to KeptConnection):
// the questions then take no lock of their own, but nobody can write to the
// file until that transaction ends.
class KeptConnection {
public:
    // Opens the main database for reading (OpenMainDataBase, which tells the
    // user when it cannot); db() is then null.
    KeptConnection();
    // Keeps the caller's connection. A writable connection outside a
    // transaction is read statement by statement (a read transaction on it
    // would take the write lock); a read-only one, or one inside the caller's
    // transaction, gets one read transaction (a savepoint) per question.
    explicit KeptConnection(dao::DatabasePtr db);
    ~KeptConnection();
    KeptConnection(const KeptConnection&) = delete;
    KeptConnection& operator=(const KeptConnection&) = delete;

    dao::Database* db() const { return db_.get(); }

private:
    friend class Question;
    friend dao::DatabasePtr KeptDatabase();
    dao::DatabasePtr db_;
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

// The connection the innermost KeptConnection keeps, or null outside one:
// other reads of the caller's run may go through it instead of opening the
// database again. Such a reader must not close it.
dao::DatabasePtr KeptDatabase();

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

    // Null when the database could not be opened.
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
