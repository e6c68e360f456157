#include "svccode/SvcDtl.h"

namespace tvn::svccode {

QString SvcDtl::ColumnName(int idx)
{
    // Made once: every reader of the plan and result rows asks for all of them.
    static const auto names = [] {
        std::array<QString, Count> n;
        for (int i = 1; i <= Count; ++i)
            n[std::size_t(i - 1)] = QStringLiteral("dtl%1").arg(i, 2, 10, QLatin1Char('0'));
        return n;
    }();
    if (idx >= 1 && idx <= Count)
        return names[std::size_t(idx - 1)];
    return QStringLiteral("dtl%1").arg(idx, 2, 10, QLatin1Char('0'));
}

const QString& SvcDtl::empty()
{
    static const QString e;
    return e;
}

} // namespace tvn::svccode
