#pragma once

#include <QString>

namespace tvn::app {

// The texts of the About box.
// "ﾊﾞｰｼﾞｮﾝ <version> <comments>" trimmed, then the update status on a second
// line when there is one.
QString aboutVersionText(const QString& appVersion, const QString& comments, const QString& updateStatus);
// "現在の使用データベースファイル", "=" for a nursing station's database
// (userFacTypeFlag 1), ":", a line break, the path and a line break.
QString aboutDescriptionText(int userFacTypeFlag, const QString& dbFilePath);
// The database's folder: the path up to and including its last "/" or "\"
// ("" when it has none).
QString databaseFolder(const QString& dbFilePath);

} // namespace tvn::app
