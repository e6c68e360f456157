#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

namespace tvn::app {

// The maker's information page shown in the strip at the foot of the main
// menu: "http://<host>/pub/zrb/tavenna/info.html?dummy=<yyyymmddhhnnss>" on
// the update server (the time keeps caches from answering). An invalid URL
// when host is empty.
QUrl infoPageUrl(const QString& host, const QDateTime& now);

// The host of the update server: the setting UpdateServerHost of the
// settings file ("" when unset).
QString infoServerHost();

// The page's bytes as text: the charset of a BOM or a meta tag (UTF-8,
// Shift_JIS/CP932, EUC-JP when available), UTF-8 otherwise.
QString decodeInfoPage(const QByteArray& body);

// The page as plain HTML: script, style-sheet links, embedded objects and
// frames removed, event-handler attributes and "javascript:" addresses
// taken out. The strip shows only this.
QString stripActiveContent(const QString& html);

// Time the strip waits for the page, and the most the page may hold.
inline constexpr int kInfoPageTimeoutMs = 3000;
inline constexpr qint64 kInfoPageMaxBytes = 4 * 1024 * 1024;

// Fetches the page with one GET; "" when there is no host, no answer, an
// answer other than 200, or a page past kInfoPageMaxBytes. Never shows a
// message.
QString FetchInfoPage(const QString& host, const QDateTime& now, int timeoutMs = kInfoPageTimeoutMs);

} // namespace tvn::app
