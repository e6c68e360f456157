#pragma once

namespace tvn::lzh {

// This archiver's version, times 100; never 0, as the archiver is always there.
int GetUnlhaVersion();

} // namespace tvn::lzh
