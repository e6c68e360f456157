/*
 * Converts between detail numbers and SubItems, skipping 9 to 13: detail 9 is SubItem 14.
 */
#include "schedule/ScheduleItem.h"

namespace tvn::schedule {

int DtlNoToSubItem(int n)
{
    if (n <= 0)
        return 0;
    return n <= 8 ? n : n + 5;
}

int SubItemToDtlNo(int k)
{
    if (k <= 0 || (k >= 9 && k <= 13))
        return 0;
    return k <= 8 ? k : k - 5;
}

} // namespace tvn::schedule
