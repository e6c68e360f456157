#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QStringList>

namespace tvn::test {

// A certificate authority of its own for one test and a server certificate
// it signed for kHost, made in a folder the test gives with the openssl
// program (no network needed; P-256 keys, valid for two days). A TLS
// server of the tests shows the certificate; a client that trusts the
// authority alone verifies it as a station's client verifies its update
// server.
class TestAuthority {
public:
    static constexpr char kHost[] = "update.test";

    explicit TestAuthority(const QString& folder)
    {
        const QDir dir(folder);
        const QString caKey = dir.filePath(QStringLiteral("ca.key"));
        const QString caPem = dir.filePath(QStringLiteral("ca.pem"));
        const QString key = dir.filePath(QStringLiteral("server.key"));
        const QString request = dir.filePath(QStringLiteral("server.csr"));
        const QString pem = dir.filePath(QStringLiteral("server.pem"));
        const QString extensions = dir.filePath(QStringLiteral("server.ext"));
        QFile ext(extensions);
        if (!ext.open(QIODevice::WriteOnly)
            || ext.write(QByteArray("subjectAltName=DNS:") + kHost
                   + "\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                     "extendedKeyUsage=serverAuth\n")
                < 0) {
            failure_ = QStringLiteral("cannot write %1").arg(extensions);
            return;
        }
        ext.close();
        const QStringList ec { QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes") };
        const bool made
            = run(QStringList { QStringLiteral("req"), QStringLiteral("-x509") } + ec
                  + QStringList { QStringLiteral("-keyout"), caKey, QStringLiteral("-out"), caPem,
                      QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                      QStringLiteral("/CN=Tavenna test authority"), QStringLiteral("-addext"),
                      QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                      QStringLiteral("keyUsage=critical,keyCertSign,cRLSign") })
            && run(QStringList { QStringLiteral("req") } + ec
                + QStringList { QStringLiteral("-keyout"), key, QStringLiteral("-out"), request,
                    QStringLiteral("-subj"), QStringLiteral("/CN=") + QLatin1String(kHost) })
            && run({ QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                QStringLiteral("-CA"), caPem, QStringLiteral("-CAkey"), caKey, QStringLiteral("-set_serial"),
                QStringLiteral("2"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                extensions, QStringLiteral("-out"), pem });
        if (!made)
            return;
        authorityPem_ = read(caPem);
        const QList<QSslCertificate> authority = QSslCertificate::fromData(authorityPem_);
        const QList<QSslCertificate> certificate = QSslCertificate::fromData(read(pem));
        const QSslKey privateKey(read(key), QSsl::Ec);
        if (authority.size() != 1 || certificate.size() != 1 || privateKey.isNull()) {
            failure_ = QStringLiteral("Qt cannot read what openssl made in %1").arg(folder);
            return;
        }
        authority_ = authority.first();
        server_ = QSslConfiguration::defaultConfiguration();
        server_.setLocalCertificate(certificate.first());
        server_.setPrivateKey(privateKey);
        server_.setPeerVerifyMode(QSslSocket::VerifyNone);
    }

    // Why the authority could not be made, "" when it was.
    QString failure() const
    {
        if (failure_.isEmpty() && !QSslSocket::supportsSsl())
            return QStringLiteral("Qt's network layer has no TLS backend here");
        return failure_;
    }
    // The authority's certificate, as libcurl and Qt take it.
    const QByteArray& authorityPem() const { return authorityPem_; }
    const QSslCertificate& authority() const { return authority_; }
    // What a TLS server of the tests shows: the certificate for kHost and its key.
    const QSslConfiguration& serverConfiguration() const { return server_; }

private:
    bool run(const QStringList& arguments)
    {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"), arguments);
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit
            || openssl.exitCode() != 0) {
            failure_ = QStringLiteral("openssl %1 failed: %2 %3")
                           .arg(arguments.first(), openssl.errorString(),
                               QString::fromLocal8Bit(openssl.readAll()));
            if (openssl.state() != QProcess::NotRunning) {
                openssl.kill();
                openssl.waitForFinished(5000);
            }
            return false;
        }
        return true;
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString failure_;
    QByteArray authorityPem_;
    QSslCertificate authority_;
    QSslConfiguration server_;
};

} // namespace tvn::test
