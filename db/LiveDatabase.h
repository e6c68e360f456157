#pragma once

#include <QtGlobal>
#include <optional>
#include <utility>

namespace tvn::dao {
class Database;
}

namespace tvn::db {

// Which database file the rows held in memory came from: a number that
// changes whenever the live file is replaced (restore, repair, compaction)
// and whenever DbFilePath names another file (the settings screen, a start).
quint64 LiveDatabaseGeneration();

// Called by every operation that puts a new file in the place of the live
// one, once it is in place (a failed one leaves the old file as it was).
void NoteLiveDatabaseReplaced();

// What rows held in memory were read under: the live file, the file's change
// counter (every commit to it, of this process or another PC) and the
// rollbacks of this process (rows read inside a transaction that was then
// rolled back). Rows are as the file holds them while all three are as they
// were when the rows were read.
struct LiveFileState {
    quint64 generation = 0;
    quint32 changeCounter = 0;
    quint64 rollbacks = 0;
    friend bool operator==(const LiveFileState&, const LiveFileState&) = default;
};

// The state now, through db, a connection to the live file. Take it before
// the rows are read: a change that lands while they are read then shows as
// a change at the next look. Throws dao::Error.
LiveFileState LiveFileStateOf(dao::Database& db);

// Rows of the database held in memory between reads: every cache of rows
// keeps them in one of these, so that each follows this process's own
// commits and rollbacks, another connection's or another PC's commit, and a
// replaced or switched file alike. A change that a transaction still open
// has made is seen once it is committed (rows read inside the transaction
// hold it; rows held from before are read again at the first look after the
// commit).
template <class Rows> class KeptRows {
public:
    // The rows held, or those read(db) answers when none are held or the file
    // has changed since they were read; rows read again are assigned to the
    // object held, so a reference taken before stays good. A read that
    // throws leaves nothing held, and its exception leaves too.
    template <class Read> Rows& get(dao::Database& db, Read&& read)
    {
        const LiveFileState now = LiveFileStateOf(db);
        if (!rows_ || readUnder_ != now) {
            try {
                Rows fresh = std::forward<Read>(read)(db);
                rows_ = std::move(fresh);
            } catch (...) {
                rows_.reset();
                throw;
            }
            readUnder_ = now;
        }
        return *rows_;
    }
    // Holds nothing any more (a connection the rows belong to has closed).
    void forget() { rows_.reset(); }

private:
    std::optional<Rows> rows_;
    LiveFileState readUnder_;
};

} // namespace tvn::db
