#pragma once

#include "platform/win/FileOps.h"

#include <QList>
#include <QString>
#include <utility>

namespace tvn::test {

// Makes the file layer's writes fail as on a full disk for the life of the
// object.
class WriteFaultScope {
public:
    explicit WriteFaultScope(const win::WriteFault& fault) { win::setWriteFaultForTests(fault); }
    ~WriteFaultScope() { win::setWriteFaultForTests(std::nullopt); }
    WriteFaultScope(const WriteFaultScope&) = delete;
    WriteFaultScope& operator=(const WriteFaultScope&) = delete;
};

// Where a whole-file writer can meet a full disk: in a write, in the flush of
// the buffered bytes before the commit (a small file's only real write) and
// in the sync to disk.
inline QList<std::pair<const char*, win::WriteFault>> fullDiskFaults()
{
    return {
        { "the first write fails", { .failWrite = 1 } },
        { "the first write comes out short", { .shortWrite = 1 } },
        { "the flush before the commit fails", { .failFlush = true } },
        { "the sync before the commit fails", { .failSync = true } },
    };
}

// The text of a full disk, as the writers report it.
inline QString noSpaceText()
{
    return QStringLiteral("ディスクの空き容量が不足しています。");
}

} // namespace tvn::test
