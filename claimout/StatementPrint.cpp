#include "claimout/StatementPrint.h"

namespace tvn::claimout {

int RunForm02Reports(acrA4_Base&)
{
    return 2;
}

int RunForm07Reports(acrA4_Base&)
{
    return 2;
}

} // namespace tvn::claimout
