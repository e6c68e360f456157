#include "platform/net/Http.h"

#include "platform/net/BodyDecoder.h"
#include "platform/types/Seams.h"
#include "platform/win/FileOps.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <optional>

namespace tvn::net {

namespace {

std::function<bool()>& connectionProbe()
{
    static std::function<bool()> probe;
    return probe;
}

std::function<QStringList(const QString&)>& resolver()
{
    static std::function<QStringList(const QString&)> r;
    return r;
}

// Runs one GET and hands the body, decoded chunk by chunk as it arrives, to
// sink; the reply's status and error end up in result (body untouched). sink
// answering false aborts.
void runGet(
    const QUrl& url, int timeoutMs, const std::function<bool(const QByteArray&)>& sink, HttpResult& result)
{
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        result.error = QStringLiteral("アドレスが正しくありません: %1").arg(url.toString());
        return;
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    // The body is asked for as it is sent. Left to itself the network layer
    // asks for compressed bodies, decodes them and drops the announced length,
    // so a body cut short would arrive as a complete one; a header set here
    // also turns its decoding off.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = manager.get(request);

    QEventLoop loop;
    // The body arrives as the server sent it; the decoder of its
    // Content-Encoding, made once the headers are in, hands sink what it
    // stands for.
    std::optional<BodyDecoder> decoder;
    const auto bodyDecoder = [&]() -> BodyDecoder& {
        if (!decoder)
            decoder.emplace(reply->rawHeader("Content-Encoding"));
        return *decoder;
    };
    qint64 received = 0; // bytes of the body as sent
    const auto take = [&](const QByteArray& chunk) {
        received += chunk.size();
        return bodyDecoder().feed(chunk, sink);
    };
    bool sinkFailed = false;
    bool encodingRefused = false;
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (sinkFailed || encodingRefused)
            return;
        if (!bodyDecoder().understood()) {
            // Bytes that cannot be decoded are not worth receiving.
            encodingRefused = true;
            reply->abort();
            return;
        }
        if (!take(reply->readAll())) {
            sinkFailed = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!sinkFailed && !encodingRefused && reply->bytesAvailable() > 0 && !take(reply->readAll()))
        sinkFailed = true;
    const BodyDecoder& body = bodyDecoder();
    // The length the server announced counts the bytes as sent, and they
    // arrive undecoded whatever Content-Encoding the server chose: a
    // connection cut before it is an incomplete body, whether the network
    // layer reports the close as an error or as a normal end. Only a body
    // that arrived whole is judged by its decoding.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool cutShort = result.status == 200 && announced.isValid() && received < announced.toLongLong();
    if (timedOut) {
        result.error = QStringLiteral("応答がありません (%1 ミリ秒)").arg(timeoutMs);
    } else if (sinkFailed) {
        result.error = QStringLiteral("受信したデータを保存できません");
    } else if (result.status != 200 && result.status != 0) {
        result.error = QStringLiteral("HTTP %1").arg(result.status);
    } else if (!body.understood()) {
        result.error = QStringLiteral("受信したデータの圧縮形式 (%1) には対応していません").arg(body.name());
    } else if (cutShort) {
        result.error = QStringLiteral("受信したデータが途中で切れています (%1 / %2 バイト)")
                           .arg(received)
                           .arg(announced.toLongLong());
    } else if (reply->error() != QNetworkReply::NoError || result.status == 0) {
        // Also a connection cut after the status line: the body is incomplete.
        result.error = reply->errorString();
    } else if (!body.whole()) {
        // A compressed stream that does not end, fails its check value or
        // has bytes after its end.
        result.error = QStringLiteral("受信したデータが壊れています (%1)").arg(body.name());
    } else {
        result.ok = true;
    }
    delete reply;
}

} // namespace

HttpResult httpGet(const QUrl& url, int timeoutMs)
{
    HttpResult result;
    QByteArray body;
    runGet(
        url, timeoutMs,
        [&](const QByteArray& chunk) {
            body += chunk;
            return true;
        },
        result);
    result.body = body;
    return result;
}

bool downloadToFile(const QUrl& url, const QString& filePath, int timeoutMs, QString* error)
{
    win::SafeFile file(filePath);
    if (!file.openForWriting(error))
        return false;
    HttpResult result;
    runGet(
        url, timeoutMs, [&](const QByteArray& chunk) { return file.write(chunk) == chunk.size(); }, result);
    if (!result.ok) {
        if (error)
            *error = file.failure().isEmpty() ? result.error
                                              : result.error + QStringLiteral(" (%1)").arg(file.failure());
        file.cancel();
        return false;
    }
    return file.commitOrCancel(error);
}

bool isConnected()
{
    if (connectionProbe())
        return connectionProbe()();
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        const auto flags = i.flags();
        if ((flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning)
            && !(flags & QNetworkInterface::IsLoopBack) && !i.addressEntries().isEmpty())
            return true;
    }
    return false;
}

QStringList resolveIPv4(const QString& host)
{
    if (host.isEmpty())
        return {};
    if (resolver())
        return resolver()(host);
    // fromName asks the system's resolver each time; Qt's own cache is not used.
    const QHostInfo info = QHostInfo::fromName(host);
    QStringList addresses;
    if (info.error() != QHostInfo::NoError)
        return addresses;
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            addresses << a.toString();
    }
    return addresses;
}

void setConnectionProbeForTests(std::function<bool()> probe)
{
    connectionProbe() = std::move(probe);
}

void setResolverForTests(std::function<QStringList(const QString& host)> r)
{
    resolver() = std::move(r);
}

namespace {
const SeamReset resetSeams([] {
    connectionProbe() = nullptr;
    resolver() = nullptr;
});
}

} // namespace tvn::net
