// Usage: tvn_update_qt_child <version file's address> <page's address>
//        <the update check's mode> <the version file's limit in ms>
//
// The start's check and the information page as the program made them on
// Qt's network layer, for the tests that hold ours to the lookups it made:
// in the standard mode (0) the name test asked QHostInfo::fromName, and
// each GET went through a QNetworkAccessManager of its own, made for that
// GET and gone with it (so that no GET takes up a connection an earlier one
// left), waiting in a local event loop within its limit (the page's 3 s),
// which was also the request's transfer timeout, redirects not followed and
// the body asked for as sent.
// Prints, each on a line of its own:
//   status <the version file's first line> | status failed <why>
//   took <milliseconds the check took>
//   page <milliseconds the page took> shown|empty

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

// The body of a GET of url that ended whole with status 200 within limitMs;
// empty for any other end.
QByteArray getThroughQt(const QUrl& url, int limitMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(limitMs);
    request.setRawHeader("Accept-Encoding", "identity");
    const std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished()) {
        reply->abort();
        return {};
    }
    if (reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return {};
    return reply->readAll();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const QUrl version(QString::fromLocal8Bit(argv[1]));
    const QUrl page(QString::fromLocal8Bit(argv[2]));
    const int mode = std::atoi(argv[3]);
    const int limitMs = std::atoi(argv[4]);
    QElapsedTimer clock;
    clock.start();
    std::string status;
    if (mode == 0) {
        const QHostInfo info = QHostInfo::fromName(version.host());
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            status = "failed 名前解決失敗";
    }
    if (status.empty()) {
        const QByteArray body = getThroughQt(version, limitMs);
        status = body.isEmpty() ? "failed 更新情報取得失敗" : body.left(body.indexOf('\n')).toStdString();
    }
    std::cout << "status " << status << "\ntook " << clock.elapsed() << std::endl;
    clock.restart();
    const QByteArray shown = getThroughQt(page, 3000);
    std::cout << "page " << clock.elapsed() << (shown.isEmpty() ? " empty" : " shown") << std::endl;
    return 0;
}
