/*
 * Turns a care level, given as a code or as a stored index, into the mark's number, with -1 for
 * whatever is not recognised.
 */
#include "claimout/CareLevelMarks.h"

namespace tvn::claimout {

int CareLevelMark(const QString& code)
{
    const QString c = code.trimmed();
    if (c == u"11" || c == u"12" || c == u"13")
        return 0;
    if (c.size() == 2 && c[0] == u'2' && c[1] >= u'1' && c[1] <= u'5')
        return c[1].unicode() - u'0';
    return -1;
}

int CareLevelMarkOfIndex(int levelIndex)
{
    if (levelIndex >= 0 && levelIndex <= 2)
        return 0;
    // Index 3 gives 1 and index 7 gives 5.
    if (levelIndex >= 3 && levelIndex <= 7)
        return levelIndex - 2;
    return -1;
}

} // namespace tvn::claimout
