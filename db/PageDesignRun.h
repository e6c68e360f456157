#pragma once

#include <QString>
#include <functional>

namespace tvn::db {

// What one run of a page design came to: whether the engine's run went
// through, the fault the design recorded ("" when none) and the pages it
// handed on.
struct PageDesignOutcome {
    bool ok = false;
    QString fault;
    int pages = 0;
};

// The ending every run of a page design shares. run() builds the design and
// runs it into its sink. Answers the pages handed on, or -1 when the run
// failed; *fault (when given) then says why: the design's fault, else
// failure when the design recorded none, or the message of the fault that
// run() threw (pages handed on until then stay with the sink).
int RunPageDesign(const std::function<PageDesignOutcome()>& run, const QString& failure, QString* fault);

} // namespace tvn::db
