#pragma once

#include "platform/net/BodyDecoder.h"

#include <QByteArray>
#include <QEventLoop>
#include <QList>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include <curl/curl.h>

namespace tvn::net {

// The header of one reply as libcurl hands its lines over, read as Qt's
// network layer read it: a line that begins with a blank or a tab continues
// the line before it (joined by a space), and a header repeated stands for
// one list of its values. A status line begins a new reply only where one
// can follow: at the start, or after the end of an interim 1xx's header,
// of a proxy's 407 before libcurl asks again with the password, or of the
// proxy's 2xx that opened the tunnel to an https address. After the
// header of any other reply its body began, and what libcurl hands over then
// is the body's trailer. A server's 407 (not the proxy's) ends the transfer
// at its status line.
struct ReplyHead {
    // How a header that libcurl reads itself to find the body's end
    // (Transfer-Encoding, Content-Length) was sent in a form it does not read
    // as Qt's layer did.
    enum class Misread {
        None,
        Folded, // a line that continues it: libcurl reads the first line alone
        Spaced, // a blank before its colon: libcurl does not read it at all
    };

    int status = 0;
    bool statusSeen = false;
    // The proxy's own answer (to the request it reads itself, or to its
    // CONNECT before the tunnel opened), not the server's.
    bool fromProxy = false;
    bool ended = false; // the blank line that ends the header came
    QList<QByteArray> encodings; // every Content-Encoding, in order
    // Every Content-Length, each item of a list on its own: a number where
    // it is all digits, else the text as sent.
    QList<QByteArray> lengths;
    // Every Content-Length's value as sent, its folded lines joined: what a
    // text quotes.
    QList<QByteArray> lengthValues;
    // The schemes the Proxy-Authenticate headers name, each once, in the
    // order sent (the first kMaxProxySchemes of them), and whether one of
    // them is answered with a user and password (Basic, Digest, NTLM).
    QList<QByteArray> proxySchemes;
    bool proxyAsksPassword = false;
    // A challenge NTLM carries a message (the proxy's second, which the
    // third answers with the password), not the bare scheme.
    bool proxyNtlmGoesOn = false;
    // A Proxy-Authenticate header goes on on a next line, which libcurl,
    // reading each line on its own, does not see.
    bool proxyChallengeFolded = false;
    static constexpr qsizetype kMaxProxySchemes = 16;
    QList<QByteArray> transferCodings; // every Transfer-Encoding, in order, its folded lines joined
    // The same as libcurl reads them: the first line of each header alone.
    QList<QByteArray> transferCodingsFirstLines;
    // A header misread, as sent.
    struct Misreading {
        Misread how = Misread::None;
        QByteArray name;
    };
    qsizetype lines = 0; // header lines handed over, the status line not counted

    // The codings of all Content-Encoding headers as one list, as a header
    // repeated stands for ("identity, gzip").
    QByteArray encoding() const;
    // The codings of all Transfer-Encoding headers as one list ("gzip,
    // chunked").
    QByteArray transferCoding() const { return transferCodings.join(", "); }
    // Two lengths that differ leave the body's end unknown.
    bool lengthsDiffer() const;
    // The value as sent of the first Content-Length with an item that is
    // not all digits ("123 000", "+5", "0x1e078", "5 bytes", the empty item
    // of "123000,"), which libcurl would read as its leading digits or
    // refuse: no reader can tell the body's end from it. nullopt for none.
    std::optional<QByteArray> unreadableLength() const;
    // True when a transfer coding is chunked: as the header reads with its
    // folded lines joined (Qt's layer's reading), and as libcurl reads it,
    // the first line of each header alone.
    bool chunked() const;
    bool chunkedForLibcurl() const;
    // True when libcurl undoes the transfer coding itself and whole: none,
    // chunked, and identity (the old name of none) beside them, in any case
    // and however often named. Any other coding would reach the body still
    // coded.
    bool transferCodingTaken() const;
    // True when the body's end and form are known as the header tells them.
    bool bodyReadable() const
    {
        return misreading().how == Misread::None && !unreadableLength() && transferCodingTaken()
            && !lengthsDiffer();
    }
    // The length the body must have where the header names one but libcurl
    // does not hold the body to it: a Transfer-Encoding without chunked
    // (identity) has libcurl read to the close whatever Content-Length says,
    // where Qt's layer read the length. -1 where libcurl holds the length
    // itself, or none is named as a number.
    qint64 lengthToHold() const;

    // The first header misread in a way that changes where libcurl ends the
    // body: a Transfer-Encoding whose chunked libcurl reads otherwise, or a
    // Content-Length where libcurl goes by the length. None for none.
    Misreading misreading() const;

    // Reads one line of the header that is not its status line nor the blank
    // line that ends it.
    void read(const QByteArray& line);

private:
    // The header the last line belonged to, which a folded line continues.
    enum class Field { Other, Encoding, Length, TransferCoding, ProxyChallenge };
    void misreadAs(Misread how);

    Field last_ = Field::Other;
    // Every misread header, with the header it is, in order: each once,
    // however many lines go on with it.
    QList<std::pair<Field, Misreading>> misreadings_;
    bool lastMisread_ = false; // the header the last line belonged to is among them
    QByteArray lastName_; // as sent
};

// One transfer's state, shared by the calling thread and the worker that runs
// libcurl; the caller reads it only after the worker has ended.
struct Transfer {
    qint64 maxBytes = 0;
    const std::function<bool(const QByteArray&)>* sink = nullptr;
    ReplyHead head;
    // Made at the first bytes of the body, once the header is in.
    std::optional<BodyDecoder> decoder;
    qint64 received = 0; // bytes of the body as sent
    // An HTTP proxy stands between: it answers the request itself, or for
    // an https address (tunnel) its CONNECT, whose answer comes before the
    // server's reply; tunnelOpen once its 2xx came, and from then on the
    // server answers.
    bool httpProxy = false;
    bool tunnel = false;
    bool tunnelOpen = false;
    // The length the body is held to here, where libcurl does not hold it
    // (ReplyHead::lengthToHold of the reply that counts), -1 for none; and
    // whether the body reached it, where the transfer was ended, as Qt's
    // layer ended it, the body whole.
    qint64 lengthHeld = -1;
    bool lengthReached = false;
    // The proxy heard the password: a request carried a Proxy-Authorization
    // made from it (Basic's, Digest's answer, NTLM's third message); NTLM's
    // first message, which holds none, does not count. Read only where an
    // HTTP proxy is used, the one place a password goes.
    bool passwordSent = false;
    // The last request carried NTLM's first message, which the proxy's
    // answer carries on with its second.
    bool ntlmFirstSent = false;

    // Whether the reply whose status line comes next is the proxy's own.
    bool proxyAnswers() const { return httpProxy && !tunnelOpen; }

    // The decoder of the Content-Encoding, made from the header when the body
    // begins (or, for an empty body, once the transfer ended).
    BodyDecoder& bodyDecoder();
};

// Hands libcurl's header and write callbacks of h to t: the header's lines
// go into t.head, the body through t's decoder to its sink. Through an HTTP
// proxy (t.httpProxy, set before) libcurl's debug callback reads what each
// request says of the password (t.passwordSent, t.ntlmFirstSent); elsewhere
// libcurl neither tells nor formats anything of it.
void readInto(CURL* h, Transfer& t);

// Runs the transfer of h through multi on a worker thread while the caller's
// thread turns a local event loop, so its windows stay painted. The worker
// is joined on every way out: when the loop ends for another reason than the
// transfer's end (the program quits, which ends every event loop and every
// later one at once), and when a handler that ran in the loop throws, the
// transfer is stopped first, so the wait never outlasts it and nothing the
// worker uses goes while it runs. Stopping a transfer whose server's name is
// still being looked up is quick only when h leaves the lookup to end on its
// own (CURLOPT_QUICK_EXIT, as runGet sets it); otherwise libcurl waits there
// for the lookup to end.
class Worker {
public:
    Worker(CURLM* multi, CURL* h);
    ~Worker() { stopAndJoin(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // The transfer's result; nullopt when it was stopped.
    std::optional<CURLcode> wait();

private:
    void stopAndJoin();

    CURLM* multi_;
    std::atomic<bool> stop_ { false };
    std::optional<CURLcode> code_;
    QEventLoop loop_; // made before the thread, which may post to it at once
    std::thread thread_;
};

} // namespace tvn::net
