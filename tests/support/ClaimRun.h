#pragma once

#include "db/DbSession.h"
#include "platform/dao/Dao.h"

#include <stdexcept>

namespace tvn::test {

// The claim session a builder under test works on, as the fixing run (or a
// print run) passes its own: opened for the one call it is given to
// (`Conv2NpbDtl(ClaimRun(), ...)`) and ended with it. Throws when the
// database cannot be opened.
class ClaimRun {
public:
    ClaimRun()
        : session_(db::DbSession::Claim(QStringLiteral("CalCResult")))
    {
        if (!session_.ok())
            throw std::runtime_error(session_.fault().message.toStdString());
    }
    operator db::DbSession&() { return session_; }
    operator dao::Database&() { return session_.db(); }

private:
    db::DbSession session_;
};

} // namespace tvn::test
