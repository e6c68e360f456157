#pragma once

#include "platform/types/Currency.h"

namespace tvn::test {

// A whole amount of yen.
inline Currency yen(std::int64_t n)
{
    return Currency::fromInt(n);
}

} // namespace tvn::test
