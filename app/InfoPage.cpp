/*
 * Fetches the information page and turns it into HTML text for display. FetchInfoPage runs the
 * steps in order: build the URL, get the bytes, decode them, then strip the markup. Stripping has
 * to follow decoding because its expressions work on characters, not bytes. Every failure ends in
 * an empty string, so a caller cannot tell one cause from another.
 */
#include "app/InfoPage.h"

#include "db/Settings.h"
#include "platform/types/Sjis.h"

#include "app/update/UpdateCheck.h"
#include "platform/net/Http.h"

#include <QRegularExpression>
#include <QStringConverter>
#include <QStringDecoder>

namespace tvn::app {

QUrl infoPageUrl(const QString& host, const QDateTime& now)
{
    const QString h = host.trimmed();
    if (h.isEmpty())
        return {};
    QUrl url(QStringLiteral("http://") + h + QStringLiteral("/pub/zrb/tavenna/info.html"));
    if (!url.isValid() || url.host().isEmpty())
        return {};
    // The stamp goes down to the second, so two fetches within the same second share a URL.
    url.setQuery(QStringLiteral("dummy=") + now.toString(QStringLiteral("yyyyMMddHHmmss")));
    return url;
}

QString infoServerHost()
{
    return updateServerHost();
}

QString decodeInfoPage(const QByteArray& body)
{
    // A BOM or a meta charset decides; Qt knows the Unicode forms itself.
    if (const auto enc = QStringConverter::encodingForHtml(body)) {
        QStringDecoder decoder(*enc);
        return decoder(body);
    }
    // Reached when the page names a charset outside Qt's built-in encodings.
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_\\-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Latin-1 turns each byte into one character, so the ASCII charset name can be found before
    // the real encoding is known. A declaration beyond the first 2048 bytes is not seen.
    const QString head = QString::fromLatin1(body.left(2048));
    const QString name = charset.match(head).captured(1).toLower();
    if (name == u"shift_jis" || name == u"shift-jis" || name == u"sjis" || name == u"x-sjis"
        || name == u"windows-31j" || name == u"cp932" || name == u"ms932")
        return fromCp932(body);
    if (!name.isEmpty()) {
        // Whether a decoder exists for the name depends on the Qt build; an invalid one falls
        // through to UTF-8.
        QStringDecoder decoder(name.toLatin1().constData());
        if (decoder.isValid())
            return decoder(body);
    }
    return QString::fromUtf8(body);
}

QString stripActiveContent(const QString& html)
{
    // No page (no host, or the fetch failed) has nothing to strip; the
    // expressions are made only for a page.
    if (html.isEmpty())
        return html;
    using RE = QRegularExpression;
    const auto opts = RE::CaseInsensitiveOption | RE::DotMatchesEverythingOption;
    // Order matters: paired elements go first, together with their content. Were the single-tag
    // patterns run first, the text between the tags would stay in the page.
    static const RE elements[] = {
        RE(QStringLiteral("<script\\b.*?</script\\s*>"), opts),
        RE(QStringLiteral("<script\\b[^>]*>"), opts), // an unclosed one
        RE(QStringLiteral("<(iframe|frame|frameset|object|embed|applet)\\b.*?</\\1\\s*>"), opts),
        RE(QStringLiteral("<(iframe|frame|frameset|object|embed|applet|link|meta|base)\\b[^>]*>"), opts),
    };
    QString out = html;
    for (const RE& re : elements)
        out.remove(re);
    // on...= attributes, quoted or not, and javascript: in any attribute.
    static const RE handlers(QStringLiteral("\\s+on[a-z]+\\s*=\\s*(\"[^\"]*\"|'[^']*'|[^\\s>]+)"), opts);
    out.remove(handlers);
    // Group 1 keeps the attribute name and group 2 requires the same closing quote:
    // href="javascript:f()" becomes href="#".
    static const RE jsUrls(
        QStringLiteral("(href|src|action)\\s*=\\s*([\"']?)\\s*(java|vb)script:[^\"'>\\s]*\\2"), opts);
    out.replace(jsUrls, QStringLiteral("\\1=\"#\""));
    return out;
}

QString FetchInfoPage(const QString& host, const QDateTime& now, int timeoutMs)
{
    const QUrl url = infoPageUrl(host, now);
    if (!url.isValid())
        return {};
    const net::HttpResult result = net::httpGet(url, timeoutMs, kInfoPageMaxBytes);
    if (!result.ok)
        return {};
    return stripActiveContent(decodeInfoPage(result.body));
}

} // namespace tvn::app
