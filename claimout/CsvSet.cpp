/*
 * Gives the builders of the work sets their common ground: the month key, the texts for a refused
 * office or a failed build, and the step that puts a finished set on disk. The fault texts close
 * with kCsvBuildStopped, while CsvOfficeRefusal gives the bare reason.
 */
#include "claimout/CsvSet.h"

#include "platform/dao/Error.h"
#include "platform/types/DateTime.h"
#include "platform/types/Sjis.h"

#include <QDir>

namespace tvn::claimout {

QString CsvYyyymm(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMM"));
}

QString CsvOfficeRefusal(const QString& pvdNo, const QString& base)
{
    if (pvdNo.isEmpty())
        return QStringLiteral("事業所番号が入っていません。");
    if (base.isEmpty())
        return QStringLiteral("事業所番号が正しくありません。") + pvdNo;
    return {};
}

QString CsvTooWideFault(const CsvFieldTooWide& e, const QString& where)
{
    // Both values go in by one arg call, so a "%2" inside where is not taken for a place marker.
    return QStringLiteral("%1 の項目 %2 の値が桁数を超えています。\r\n").arg(where, e.field)
        + kCsvBuildStopped;
}

QString CsvFailureFault(const std::exception& e)
{
    QString text;
    if (const auto* d = dynamic_cast<const dao::Error*>(&e))
        text = QStringLiteral("No=%1 : %2").arg(d->number()).arg(d->description());
    else
        text = QString::fromUtf8(e.what());
    return text + QStringLiteral("\r\n") + kCsvBuildStopped;
}

bool WriteWorkSetFiles(
    const WorkSetPaths& paths, const QStringList data[3], const WorkSetHeader& header, QString& fault)
{
    if (!QDir().mkpath(CsvWorkDir())) {
        fault = CsvWorkDir() + QStringLiteral(": フォルダを作成できません。\r\n") + kCsvBuildStopped;
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        QByteArray bytes;
        for (const QString& line : data[i])
            bytes += toCp932(line) + "\r\n";
        if (!WriteWorkFile(paths.data[i], bytes, fault)) {
            fault += QStringLiteral("\r\n") + kCsvBuildStopped;
            return false;
        }
    }
    // The header, which carries the record counts, goes last. The first failure returns at once
    // and leaves the files written before it in place.
    if (!WriteWorkFile(paths.header, header.bytes(), fault)) {
        fault += QStringLiteral("\r\n") + kCsvBuildStopped;
        return false;
    }
    return true;
}

} // namespace tvn::claimout
