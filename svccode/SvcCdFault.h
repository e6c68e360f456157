#pragma once

#include <QString>
#include <vector>

namespace tvn::svccode {

// A fault of a code table met while converting one service. The conversion
// reports it instead of showing it; the screen or batch that asked for the
// conversion shows the messages (ShowSvcCdFaults).
struct SvcCdFault {
    enum class Kind {
        RowWithoutHeaderType, // no header type has the row's code: the conversion stops, no message
        ConditionCellsMissing, // the row counts as not matching and the matching goes on
        TrailingCellsMissing, // a matching row cannot be emitted: the conversion stops
        UnitsNotNumeric, // a matching row cannot be emitted: the conversion stops
    };
    Kind kind;
    QString message; // what the user is shown (OK button only); empty when nothing is shown

    // True when the fault ended the conversion with False.
    bool stops() const { return kind != Kind::ConditionCellsMissing; }
};

// The faults of one conversion, in the order met.
using SvcCdFaults = std::vector<SvcCdFault>;

// True when one of the faults ended the conversion.
bool AnyStops(const SvcCdFaults& faults);

// Shows the message of each fault, in the order met, in a message box with
// an OK button; faults without a message show nothing.
void ShowSvcCdFaults(const SvcCdFaults& faults);

// Writes the faults to the layer's log: for conversions whose caller does not
// collect them.
void LogSvcCdFaults(const SvcCdFaults& faults);

// Runs run(faults) with the caller's collection, or, when the caller gives
// none, with a collection of its own whose faults are then logged.
template <class Run> auto CollectSvcCdFaults(SvcCdFaults* faults, Run run)
{
    if (faults)
        return run(*faults);
    SvcCdFaults met;
    auto result = run(met);
    LogSvcCdFaults(met);
    return result;
}

} // namespace tvn::svccode
