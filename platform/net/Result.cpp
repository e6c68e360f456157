#include "platform/net/Result.h"

namespace tvn::net {

QString shortened(const QString& text, qsizetype most)
{
    if (text.size() <= most)
        return text;
    QString kept = text.left(most - 1);
    if (kept.back().isHighSurrogate())
        kept.chop(1);
    // After the last whole item of a list, unless that would leave less than
    // half the room.
    const qsizetype comma = kept.lastIndexOf(QLatin1String(", "));
    if (comma + 2 > most / 2)
        kept.truncate(comma + 2);
    return kept + u'…';
}

} // namespace tvn::net
