#pragma once

#include <QByteArray>
#include <QString>

namespace tvn::net {

// The result of one request. ok only for a complete answer with status 200;
// error describes any other outcome (network error, time-out, HTTP status).
struct HttpResult {
    bool ok = false;
    int status = 0; // HTTP status code, 0 when no answer arrived
    QByteArray body;
    QString error;
};

// text as a message quotes it from what a server or a version file sent:
// whole up to most characters, else cut there with "…", so that no message
// grows with what was sent. A list is cut after its last whole item where
// that keeps more than half the room; an early separator is no reason to
// drop the rest.
QString shortened(const QString& text, qsizetype most = 200);

} // namespace tvn::net
