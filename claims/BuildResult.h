#pragma once

#include "db/DbSession.h"

#include <QString>
#include <stdexcept>
#include <utility>

namespace tvn::claims {

// What a step of the fixing run answers. Either it built what it builds, or
// the data keep it from building (no office, no care level, no area class,
// no header for the special treatment ...: the text the progress window
// shows, and the run goes on), or the database refused a read or a write: a
// failure, for which the run rolls the patient's month back whole and
// reports a fault.
struct BuildResult {
    QString problem; // "" when built; else what the progress window shows
    db::DbFault failure;

    static BuildResult Problem(QString text) { return { std::move(text), {} }; }
    static BuildResult Failed(db::DbFault fault) { return { {}, std::move(fault) }; }

    bool failed() const { return failure.isFault(); }
    bool built() const { return !failed() && problem.isEmpty(); }
};

// A problem of the data met deep inside a builder: thrown to end the builder,
// which answers it as a problem, not a failure.
class DataProblem : public std::runtime_error {
public:
    explicit DataProblem(const QString& text)
        : std::runtime_error(text.toStdString())
        , text_(text)
    {
    }
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Runs a builder's work: a DataProblem thrown ends it as that problem, any
// other exception (a dao::Error, a read the masters could not make) as a
// failure.
template <class Work> BuildResult Building(Work&& work)
{
    try {
        return work();
    } catch (const DataProblem& e) {
        return BuildResult::Problem(e.text());
    } catch (const std::exception& e) {
        return BuildResult::Failed(db::DbFaultOf(e));
    }
}

} // namespace tvn::claims
