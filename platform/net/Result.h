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
//
// A quote that holds a character that sets or turns the direction of the
// text (a right-to-left letter or digit, a directional control such as
// U+202E) is isolated from the words around it as isolated() isolates it,
// the "…" after the isolation; any other quote is left as it is.
QString shortened(const QString& text, qsizetype most = 200);

// text cut as shortened() cuts it, its characters as sent: for the log,
// which keeps what was sent rather than how a message quotes it.
QString shortenedAsSent(const QString& text, qsizetype most = 200);

// text isolated for quoting into the program's own words, so that nothing
// in it reorders the words that follow it (or the paragraph they stand in):
// each of its paragraphs between U+2068 (first strong isolate) and U+2069
// (pop directional isolate), with one more of each for every isolate of its
// own that it closes without opening or opens without closing, so that its
// last U+2069 always closes the first U+2068 and, with it, every embedding
// and override the text opened. Every character of text is kept (a copy of
// the message holds the text as sent, shown as the message shows it);
// text that holds no character that sets or turns a direction is returned
// as it is.
QString isolated(const QString& text);

} // namespace tvn::net
