#pragma once

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace tvn::test {

inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A whole file compared with its checked-in reference (in the folder
// TVN_CSV_GOLDEN_DIR), byte for byte; a missing reference fails.
// TVN_UPDATE_GOLDEN=1 writes the references anew (look at them before
// checking them in).
inline void ExpectGolden(const QString& path, const char* name)
{
    const QString golden = QStringLiteral(TVN_CSV_GOLDEN_DIR "/") + QLatin1String(name);
    if (qEnvironmentVariableIsSet("TVN_UPDATE_GOLDEN")) {
        QFile::remove(golden);
        QFile::copy(path, golden);
    }
    ASSERT_TRUE(QFile::exists(golden)) << "missing reference " << golden.toStdString();
    EXPECT_EQ(FileBytes(path), FileBytes(golden)) << name;
}

} // namespace tvn::test
