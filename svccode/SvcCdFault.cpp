/*
 * Sorts out, shows and logs the faults collected during a conversion, reading the list in order
 * and leaving it unchanged.
 */
#include "svccode/SvcCdFault.h"

#include "platform/win/MsgBox.h"
#include "svccode/Log.h"

#include <algorithm>

namespace tvn::svccode {

bool AnyStops(const SvcCdFaults& faults)
{
    return std::any_of(faults.begin(), faults.end(), [](const SvcCdFault& f) { return f.stops(); });
}

void ShowSvcCdFaults(const SvcCdFaults& faults)
{
    for (const SvcCdFault& f : faults)
        if (!f.message.isEmpty())
            tvn::win::MsgBox(f.message, tvn::win::vbOKOnly);
}

void LogSvcCdFaults(const SvcCdFaults& faults)
{
    for (const SvcCdFault& f : faults) {
        // This kind carries no message for the user, so the log gets a fixed text instead of an
        // empty line.
        if (f.kind == SvcCdFault::Kind::RowWithoutHeaderType)
            qCWarning(lcSvcCode) << "a code table row has no header type; the conversion stopped";
        else
            qCWarning(lcSvcCode) << f.message;
    }
}

} // namespace tvn::svccode
