/*
 * Composes the About box strings purely from the arguments, with no shared state.
 */
#include "app/AboutText.h"

namespace tvn::app {

QString aboutVersionText(const QString& appVersion, const QString& comments, const QString& updateStatus)
{
    QString text = (QStringLiteral("ﾊﾞｰｼﾞｮﾝ ") + appVersion + u' ' + comments).trimmed();
    if (!updateStatus.isEmpty())
        text += u'\n' + updateStatus;
    return text;
}

QString aboutDescriptionText(int userFacTypeFlag, const QString& dbFilePath)
{
    return QStringLiteral("現在の使用データベースファイル")
        + (userFacTypeFlag == 1 ? QStringLiteral("=") : QString()) + QStringLiteral(":\n") + dbFilePath
        + u'\n';
}

QString databaseFolder(const QString& dbFilePath)
{
    // A missing separator counts as -1, so the later of the two wins in a mixed path: "C:\a/b.mdb"
    // gives 2 and 4, hence "C:\a/".
    const qsizetype i = std::max(dbFilePath.lastIndexOf(u'/'), dbFilePath.lastIndexOf(u'\\'));
    return i < 0 ? QString() : dbFilePath.left(i + 1);
}

} // namespace tvn::app
