#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <optional>
#include <utility>
#include <vector>

#include <csignal>
#include <gssapi/gssapi.h>
#include <sys/prctl.h>

namespace tvn::test {

// A Kerberos realm of its own for one test, made in a folder the test
// gives: a KDC on a free loopback port (a child process, stopped with this
// object, and by the kernel should the test die), the client kClient whose
// ticket sits in a file cache, and the service HTTP/<host> whose key the
// acceptor reads from a keytab. While it lives, the process's environment
// points the Kerberos library and tools at the realm (KRB5_CONFIG,
// KRB5_KDC_PROFILE, KRB5CCNAME, KRB5_KTNAME, KRB5RCACHEDIR); the values from
// before come back after. Every wait is bounded.
class KerberosRealm {
public:
    static constexpr char kRealm[] = "TAVENNA.TEST";
    static constexpr char kClient[] = "nurse";

    KerberosRealm(const QString& folder, const QString& serviceHost)
        : folder_(folder)
        , serviceHost_(serviceHost)
    {
        for (const char* name : kVariables)
            saved_.emplace_back(
                name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        make();
    }
    ~KerberosRealm()
    {
        if (kdc_.state() != QProcess::NotRunning) {
            kdc_.terminate();
            if (!kdc_.waitForFinished(5000)) {
                kdc_.kill();
                kdc_.waitForFinished(5000);
            }
        }
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    KerberosRealm(const KerberosRealm&) = delete;
    KerberosRealm& operator=(const KerberosRealm&) = delete;

    // Not empty: the tools are not installed or the KDC did not start, and
    // why; the test cannot run here.
    const QString& unavailable() const { return unavailable_; }
    // Not empty: a step after the tools were found failed, and how.
    const QString& failure() const { return failure_; }
    static QByteArray clientPrincipal() { return QByteArray(kClient) + '@' + kRealm; }
    // The file cache that holds the client's ticket ("FILE:...").
    QByteArray ticketCache() const { return "FILE:" + QFile::encodeName(path("client.ccache")); }

    // token verified with the service's key, as the service's acceptor does
    // it: the client's principal, or nothing when it is refused (and why in
    // lastRefusal()).
    std::optional<QByteArray> accept(const QByteArray& token) const
    {
        OM_uint32 minor = 0;
        QByteArray service = "HTTP@" + serviceHost_.toLatin1();
        gss_buffer_desc serviceText { std::size_t(service.size()), service.data() };
        gss_name_t serviceName = GSS_C_NO_NAME;
        OM_uint32 major = gss_import_name(&minor, &serviceText, GSS_C_NT_HOSTBASED_SERVICE, &serviceName);
        if (GSS_ERROR(major))
            return refuse("gss_import_name", major, minor);
        gss_cred_id_t credential = GSS_C_NO_CREDENTIAL;
        major = gss_acquire_cred(&minor, serviceName, GSS_C_INDEFINITE, GSS_C_NO_OID_SET, GSS_C_ACCEPT,
            &credential, nullptr, nullptr);
        gss_release_name(&minor, &serviceName);
        if (GSS_ERROR(major))
            return refuse("gss_acquire_cred", major, minor);
        QByteArray in = token;
        gss_buffer_desc input { std::size_t(in.size()), in.data() };
        gss_ctx_id_t context = GSS_C_NO_CONTEXT;
        gss_name_t client = GSS_C_NO_NAME;
        gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
        major = gss_accept_sec_context(&minor, &context, credential, &input, GSS_C_NO_CHANNEL_BINDINGS,
            &client, nullptr, &output, nullptr, nullptr, nullptr);
        const OM_uint32 acceptMinor = minor;
        gss_release_buffer(&minor, &output);
        gss_release_cred(&minor, &credential);
        if (context != GSS_C_NO_CONTEXT)
            gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
        // One token, one step: the client's ticket and authenticator whole.
        if (major != GSS_S_COMPLETE) {
            gss_release_name(&minor, &client);
            return refuse("gss_accept_sec_context", major, acceptMinor);
        }
        gss_buffer_desc name = GSS_C_EMPTY_BUFFER;
        major = gss_display_name(&minor, client, &name, nullptr);
        const QByteArray principal(static_cast<const char*>(name.value), qsizetype(name.length));
        gss_release_buffer(&minor, &name);
        gss_release_name(&minor, &client);
        if (GSS_ERROR(major))
            return refuse("gss_display_name", major, minor);
        return principal;
    }
    const QString& lastRefusal() const { return lastRefusal_; }

private:
    static constexpr const char* kVariables[]
        = { "KRB5_CONFIG", "KRB5_KDC_PROFILE", "KRB5CCNAME", "KRB5_KTNAME", "KRB5RCACHEDIR" };
    static constexpr int kToolMs = 30000;

    QString path(const char* name) const { return QDir(folder_).filePath(QString::fromLatin1(name)); }

    // The program name, on PATH or in the folders that hold the KDC's
    // programs (not on an ordinary user's PATH); "" when it is not there.
    static QString tool(const QString& name)
    {
        const QString found = QStandardPaths::findExecutable(name);
        return !found.isEmpty()
            ? found
            : QStandardPaths::findExecutable(name,
                { QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/sbin") });
    }

    // Runs program with arguments and input to its end; "" on success, else
    // what went wrong with what it printed.
    static QString run(const QString& program, const QStringList& arguments, const QByteArray& input = {})
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, arguments);
        if (!p.waitForStarted(kToolMs))
            return program + QStringLiteral(" did not start: ") + p.errorString();
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(kToolMs)) {
            p.kill();
            p.waitForFinished(kToolMs);
            return program + QStringLiteral(" did not end within %1 s").arg(kToolMs / 1000);
        }
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            return QStringLiteral("%1 %2 failed (%3): %4")
                .arg(program, arguments.join(u' '))
                .arg(p.exitCode())
                .arg(QString::fromLocal8Bit(p.readAll()));
        }
        return {};
    }

    // A loopback port free for TCP and UDP both, as the KDC listens on both.
    static quint16 freePort()
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            QTcpServer tcp;
            if (!tcp.listen(QHostAddress::LocalHost, 0))
                continue;
            QUdpSocket udp;
            if (udp.bind(QHostAddress::LocalHost, tcp.serverPort()))
                return tcp.serverPort();
        }
        return 0;
    }

    void make()
    {
        QStringList missing;
        QString programs[4];
        const char* names[] = { "kdb5_util", "kadmin.local", "krb5kdc", "kinit" };
        for (int i = 0; i < 4; ++i) {
            programs[i] = tool(QString::fromLatin1(names[i]));
            if (programs[i].isEmpty())
                missing << QString::fromLatin1(names[i]);
        }
        if (!missing.isEmpty()) {
            unavailable_ = missing.join(QStringLiteral(", "))
                + QStringLiteral(" not installed (packages krb5-kdc, krb5-admin-server, krb5-user)");
            return;
        }
        const QString& kdbUtil = programs[0];
        const QString& kadminLocal = programs[1];
        const QString& kdc = programs[2];
        const QString& kinit = programs[3];
        const quint16 port = freePort();
        if (port == 0) {
            unavailable_ = QStringLiteral("no free loopback port for the KDC");
            return;
        }
        const QByteArray kdcAddress = "127.0.0.1:" + QByteArray::number(port);
        const QByteArray host = serviceHost_.toLatin1();
        // The service's name is the proxy's host as given: no lookup in DNS,
        // forward or reverse, and every KDC request over TCP.
        if (!write("krb5.conf",
                QByteArray("[libdefaults]\n    default_realm = ") + kRealm
                    + "\n    dns_lookup_kdc = false\n    dns_lookup_realm = false\n"
                      "    dns_canonicalize_hostname = false\n    rdns = false\n"
                      "    udp_preference_limit = 1\n[realms]\n    "
                    + kRealm + " = {\n        kdc = " + kdcAddress + "\n    }\n[domain_realm]\n    " + host
                    + " = " + kRealm + "\n"))
            return;
        // The KDC's log apart, as what a KDC that did not start tells.
        const QByteArray logFile = QFile::encodeName(path("kdc.log"));
        const QByteArray toolLog = QFile::encodeName(path("tools.log"));
        if (!write("kdc.conf",
                "[kdcdefaults]\n    kdc_listen = " + kdcAddress + "\n    kdc_tcp_listen = " + kdcAddress
                    + "\n[realms]\n    " + kRealm + " = {\n        database_name = "
                    + QFile::encodeName(path("principal")) + "\n        key_stash_file = "
                    + QFile::encodeName(path("stash")) + "\n    }\n[logging]\n    kdc = FILE:" + logFile
                    + "\n    admin_server = FILE:" + toolLog + "\n    default = FILE:" + toolLog + "\n"))
            return;
        qputenv("KRB5_CONFIG", QFile::encodeName(path("krb5.conf")));
        qputenv("KRB5_KDC_PROFILE", QFile::encodeName(path("kdc.conf")));
        qputenv("KRB5CCNAME", ticketCache());
        qputenv("KRB5_KTNAME", "FILE:" + QFile::encodeName(path("service.keytab")));
        qputenv("KRB5RCACHEDIR", QFile::encodeName(folder_));

        const QString realm = QString::fromLatin1(kRealm);
        const QString client = QString::fromLatin1(kClient);
        const QString service = QStringLiteral("HTTP/") + serviceHost_;
        failure_ = run(kdbUtil,
            { QStringLiteral("-r"), realm, QStringLiteral("create"), QStringLiteral("-s"),
                QStringLiteral("-P"), QStringLiteral("master-of-the-test-realm") });
        if (!failure_.isEmpty())
            return;
        // kadmin.local reads its commands from its input, one a line.
        failure_ = run(kadminLocal, { QStringLiteral("-r"), realm },
            QStringLiteral("addprinc -randkey %1\naddprinc -randkey %2\nktadd -k %3 %1\nktadd -k %4 %2\n")
                .arg(client, service, path("client.keytab"), path("service.keytab"))
                .toLocal8Bit());
        if (failure_.isEmpty()
            && !(QFileInfo(path("client.keytab")).size() > 0 && QFileInfo(path("service.keytab")).size() > 0))
            failure_ = QStringLiteral("kadmin.local wrote no keytab");
        if (!failure_.isEmpty())
            return;

        // In the foreground (-n), as this process's child; the kernel ends it
        // should this process die first.
        kdc_.setProcessChannelMode(QProcess::MergedChannels);
        kdc_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        kdc_.start(kdc, { QStringLiteral("-n"), QStringLiteral("-r"), realm });
        if (!kdc_.waitForStarted(kToolMs)) {
            unavailable_ = QStringLiteral("krb5kdc did not start: ") + kdc_.errorString();
            return;
        }
        // Up once it takes a connection on its TCP port; between tries the
        // wait for its end tells at once a KDC that gave up.
        const QDeadlineTimer deadline(kToolMs);
        for (;;) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (probe.waitForConnected(1000))
                break;
            if (kdc_.waitForFinished(50) || kdc_.state() == QProcess::NotRunning || deadline.hasExpired()) {
                const QString ended = kdc_.state() == QProcess::NotRunning
                    ? QStringLiteral("ended with %1").arg(kdc_.exitCode())
                    : QStringLiteral("no answer within %1 s").arg(kToolMs / 1000);
                unavailable_
                    = QStringLiteral("krb5kdc did not start on %1 (%2): %3 %4")
                          .arg(QString::fromLatin1(kdcAddress), ended, QString::fromLocal8Bit(kdc_.readAll()),
                              QString::fromLocal8Bit(readLog()));
                return;
            }
        }
        failure_ = run(kinit, { QStringLiteral("-k"), QStringLiteral("-t"), path("client.keytab"), client });
        if (!failure_.isEmpty())
            failure_ += QStringLiteral("\nkdc.log: ") + QString::fromLocal8Bit(readLog());
    }

    bool write(const char* name, const QByteArray& text)
    {
        QFile f(path(name));
        if (f.open(QIODevice::WriteOnly) && f.write(text) == text.size())
            return true;
        failure_ = QStringLiteral("cannot write %1: %2").arg(f.fileName(), f.errorString());
        return false;
    }

    QByteArray readLog() const
    {
        QFile f(path("kdc.log"));
        return f.open(QIODevice::ReadOnly) ? f.read(16 * 1024) : QByteArray();
    }

    std::nullopt_t refuse(const char* step, OM_uint32 major, OM_uint32 minor) const
    {
        lastRefusal_ = QString::fromLatin1(step) + QStringLiteral(": ") + statusText(major, GSS_C_GSS_CODE)
            + QStringLiteral(" / ") + statusText(minor, GSS_C_MECH_CODE);
        return std::nullopt;
    }

    static QString statusText(OM_uint32 code, int type)
    {
        QString text;
        OM_uint32 more = 0;
        for (int i = 0; i < 8; ++i) {
            OM_uint32 minor = 0;
            gss_buffer_desc part = GSS_C_EMPTY_BUFFER;
            if (GSS_ERROR(gss_display_status(&minor, code, type, GSS_C_NO_OID, &more, &part)))
                break;
            text += QString::fromLocal8Bit(static_cast<const char*>(part.value), qsizetype(part.length))
                + u' ';
            gss_release_buffer(&minor, &part);
            if (more == 0)
                break;
        }
        return text.trimmed();
    }

    QString folder_;
    QString serviceHost_;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
    QProcess kdc_;
    QString unavailable_;
    QString failure_;
    mutable QString lastRefusal_;
};

} // namespace tvn::test
