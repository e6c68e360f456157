#pragma once

#include "tests/platform/net/LocalHttpServer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <memory>

namespace tvn::test {

// A SOCKS5 proxy on 127.0.0.1 for tests, without a sign-in: it takes each
// CONNECT, records the host it names (a name the client left to it, or an
// address), and relays the bytes to and from port on 127.0.0.1, whatever
// the host. It runs in the event loop of the thread that made it.
class SocksProxy {
public:
    explicit SocksProxy(quint16 port)
        : port_(port)
    {
        server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                serve(socket);
        });
    }

    quint16 port() const { return server_.serverPort(); }
    // The hosts the CONNECTs named, in order: a name as sent, an address in
    // its text form.
    const QList<QByteArray>& hosts() const { return hosts_; }

private:
    // The greeting (version 5, the methods offered) is answered with "no
    // sign-in"; the request (version 5, CONNECT, the host as an IPv4
    // address, a name or an IPv6 address, the port) with success, after
    // which the bytes are relayed.
    void serve(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        auto far = std::make_shared<QTcpSocket*>(nullptr);
        auto greeted = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, far, greeted] {
            if (*far) {
                (*far)->write(socket->readAll());
                return;
            }
            buffer->append(socket->readAll());
            if (!*greeted) {
                if (buffer->size() < 2 || buffer->size() < 2 + quint8(buffer->at(1)))
                    return;
                buffer->remove(0, 2 + quint8(buffer->at(1)));
                socket->write(QByteArray("\x05\x00", 2));
                *greeted = true;
            }
            if (buffer->size() < 5)
                return;
            const quint8 type = quint8(buffer->at(3));
            const qsizetype hostSize = type == 1 ? 4 : type == 4 ? 16 : 1 + quint8(buffer->at(4));
            if (buffer->size() < 4 + hostSize + 2)
                return;
            const QByteArray host = buffer->mid(4, hostSize);
            hosts_ << hostText(type, host);
            const QByteArray rest = buffer->mid(4 + hostSize + 2);
            buffer->clear();
            *far = relayTo(socket, port_);
            socket->write(QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10));
            (*far)->write(rest);
        });
    }

    // The host of a request as text: a name as sent (after its length), an
    // address in its usual form.
    static QByteArray hostText(quint8 type, const QByteArray& host)
    {
        if (type == 3)
            return host.mid(1);
        if (type == 1)
            return QHostAddress(qFromBigEndian<quint32>(host.constData())).toString().toLatin1();
        return QHostAddress(reinterpret_cast<const quint8*>(host.constData())).toString().toLatin1();
    }

    QTcpServer server_;
    quint16 port_;
    QList<QByteArray> hosts_;
};

} // namespace tvn::test
