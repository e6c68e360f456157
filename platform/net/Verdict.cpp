#include "platform/net/Verdict.h"

#include <QByteArrayView>
#include <QLocale>

namespace tvn::net {

namespace {

QString bytes(qint64 n)
{
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(n);
}

// A text of a failure that quotes the server's name and libcurl's words
// quotes each in at most this many characters, so that the two stay within
// what one quote of a server may take.
constexpr qsizetype kHalfQuote = 100;

// libcurl's own words on a failure, for a technician; they may quote the
// server's name, which an address gives at any length.
QString curlWords(CURLcode code, const char* detail)
{
    return shortened(QString::fromLocal8Bit(*detail ? detail : curl_easy_strerror(code)), kHalfQuote);
}

// A name the system's resolver did not know: the server's, or the proxy's
// where one is named; why is the resolver's or libcurl's word on it.
QString unresolved(bool server, const QString& name, const QString& why)
{
    return (server ? QStringLiteral("サーバー '%1' の名前を解決できません (%2)")
                   : QStringLiteral("プロキシサーバー '%1' の名前を解決できません (%2)"))
        .arg(name, why);
}

// What a failure of libcurl itself tells, in Japanese where the user can act
// on it, with libcurl's own words for a technician. Through a proxy, the
// connection is the proxy's.
QString transportError(CURLcode code, const QUrl& url, const Proxy& proxy, const char* detail)
{
    const QString why = curlWords(code, detail);
    // The server's name comes from the address, which a version file may
    // give at any length.
    const QString host = shortened(url.host(), kHalfQuote);
    QString text;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return unresolved(true, host, why);
    case CURLE_COULDNT_RESOLVE_PROXY:
        return unresolved(false, proxy.shown, why);
    case CURLE_COULDNT_CONNECT:
        text = proxy.address.isEmpty()
            ? QStringLiteral("サーバー '%1' に接続できません").arg(host)
            : QStringLiteral("プロキシサーバー '%1' に接続できません").arg(proxy.shown);
        break;
    case CURLE_GOT_NOTHING:
        text = QStringLiteral("サーバーが応答せずに接続を切りました");
        break;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        text = QStringLiteral("通信が途中で切断されました");
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        text = QStringLiteral("サーバーとの安全な接続を確立できません");
        break;
    default:
        text = QStringLiteral("通信エラーが発生しました");
        break;
    }
    return text + QStringLiteral(" (") + why + u')';
}

// The body's own stop, or "" when the decoder did not stop it.
QString bodyStop(const BodyDecoder& body)
{
    switch (body.stop()) {
    case BodyDecoder::Stop::None:
        return {};
    case BodyDecoder::Stop::SinkRefused:
        return QStringLiteral("受信したデータを保存できません");
    case BodyDecoder::Stop::TooLarge:
        return QStringLiteral("受信したデータが大きすぎます (上限 %1 バイト)").arg(bytes(body.maxBytes()));
    case BodyDecoder::Stop::Bomb:
        return QStringLiteral("受信したデータが大きすぎます (%1 バイトの圧縮データが %2 "
                              "バイトを超えて展開されます)")
            .arg(bytes(body.taken()), bytes(body.decoded()));
    case BodyDecoder::Stop::Damaged:
        return QStringLiteral("受信したデータが壊れています (%1)").arg(shortened(body.name()));
    }
    return {};
}

// What a proxy's 407 tells. A proxy that names only schemes no password
// answers (Negotiate where this computer holds no Kerberos ticket for it,
// Bearer, one unknown) is told by those schemes, shortened as every quote
// of a server is. That it refused the user and password is told only where
// they were sent; one that asked in a scheme a password answers, where none
// was sent, is told by that scheme: its challenge could not be read (folded
// onto lines libcurl did not read) or answered (a Digest without its nonce,
// an algorithm libcurl does not know), or it asks for a user and password
// where none is named. One that named no scheme at all is told so.
QString proxyRefusal(const Proxy& proxy, const Transfer& t)
{
    const ReplyHead& head = t.head;
    const QString schemes = shortened(QString::fromLatin1(head.proxySchemes.join(", ")));
    if (!proxy.user.isEmpty() && !t.passwordSent && head.proxyChallengeFolded) {
        return QStringLiteral("プロキシサーバー '%1' の認証の求めを読めません (Proxy-Authenticate "
                              "が次の行に折り返されています) (HTTP 407)")
            .arg(proxy.shown);
    }
    if (!head.proxySchemes.isEmpty() && !head.proxyAsksPassword) {
        return QStringLiteral("プロキシサーバー '%1' が、このコンピューターでは応答できない方式 (%2) "
                              "での認証を求めています (HTTP 407)")
            .arg(proxy.shown, schemes);
    }
    if (t.passwordSent) {
        return QStringLiteral("プロキシサーバー '%1' がユーザー名またはパスワードを受け付けません (HTTP 407)")
            .arg(proxy.shown);
    }
    if (head.proxySchemes.isEmpty())
        return QStringLiteral("プロキシサーバー '%1' が認証の方式を示さずに認証を求めています (HTTP 407)")
            .arg(proxy.shown);
    if (proxy.user.isEmpty())
        return QStringLiteral("プロキシサーバー '%1' がユーザー名とパスワードを求めています (HTTP 407)")
            .arg(proxy.shown);
    return QStringLiteral("プロキシサーバー '%1' の認証の求め (%2) に応答できません (HTTP 407)")
        .arg(proxy.shown, schemes);
}

// What a header line that libcurl refused before handing it over tells, by
// the header libcurl's words (detail) name; "" for another refusal. The
// line reaches no callback, so its value cannot be quoted as the lengths
// read here are. libcurl refuses a Content-Length whose value is empty or
// begins with no digit: nothing (also where the value is folded onto the
// next line), an empty first item (", 123000"), a sign ("-5"), a word. It
// undoes at most five transfer codings besides chunked (the content codings
// it is not asked to undo), and refuses the Transfer-Encoding that names a
// sixth.
QString refusedLine(CURLcode code, const char* detail)
{
    const QByteArrayView words(detail);
    if (code == CURLE_WEIRD_SERVER_REPLY && words.startsWith("Invalid Content-Length"))
        return QStringLiteral("応答ヘッダーを読めません (Content-Length の値が空か、数字で始まっていません)");
    if (code == CURLE_BAD_CONTENT_ENCODING && words.startsWith("Reject response due to more than"))
        return QStringLiteral("応答ヘッダーを読めません (Transfer-Encoding の転送形式が多すぎます)");
    return {};
}

// What the header of the reply that counts tells against its body: "" when
// its body may be taken.
QString headerFault(const ReplyHead& head, CURLcode code, const char* detail)
{
    if (head.statusSeen && !head.ended) {
        // Closed inside the header, which libcurl takes as an empty body; or a
        // line of it that libcurl refused (a length that is no number, a line
        // past its limit).
        if (code == CURLE_OK)
            return QStringLiteral("受信したデータが途中で切れています (応答ヘッダーの途中で切断)");
        // libcurl holds a header line to 100 KiB and tells a longer one as
        // memory it would not take.
        if (code == CURLE_OUT_OF_MEMORY)
            return QStringLiteral("応答ヘッダーの行が長すぎます (%1)").arg(curlWords(code, detail));
        // A line that begins with a blank goes on with the line before it;
        // libcurl refuses one that has no line before it, without handing
        // it over.
        if (code == CURLE_BAD_FUNCTION_ARGUMENT && head.lines == 0)
            return QStringLiteral("応答ヘッダーを読めません (最初のヘッダー行が空白で始まっています)");
        if (const QString refused = refusedLine(code, detail); !refused.isEmpty())
            return refused;
        return QStringLiteral("応答ヘッダーを読めません (%1)").arg(curlWords(code, detail));
    }
    if (head.status != 200)
        return {};
    if (const ReplyHead::Misreading m = head.misreading(); m.how != ReplyHead::Misread::None) {
        // libcurl reads where the body ends otherwise than the header says.
        return (m.how == ReplyHead::Misread::Folded
                ? QStringLiteral("応答ヘッダーを読めません (%1 が次の行に折り返されています)")
                : QStringLiteral("応答ヘッダーを読めません (%1 の名前とコロンの間に空白があります)"))
            .arg(shortened(QString::fromLatin1(m.name)));
    }
    if (const std::optional<QByteArray> length = head.unreadableLength()) {
        return QStringLiteral("応答ヘッダーを読めません (Content-Length: %1)")
            .arg(shortened(QString::fromLatin1(*length)));
    }
    if (!head.transferCodingTaken()) {
        return QStringLiteral("受信したデータの転送形式 (%1) には対応していません")
            .arg(shortened(QString::fromLatin1(head.transferCoding())));
    }
    if (head.lengthsDiffer()) {
        return QStringLiteral("受信したデータの長さが食い違っています (Content-Length: %1)")
            .arg(shortened(QString::fromLatin1(head.lengths.join(", "))));
    }
    return {};
}

} // namespace

QString lookupFailure(const QUrl& url, const Proxy& proxy, const LookupAnswer& answer, int timeoutMs)
{
    const bool direct = proxy.address.isEmpty();
    // The server's name comes from the address, which a version file may
    // give at any length.
    const QString name = shortened(direct ? url.host() : proxy.shown, kHalfQuote);
    switch (answer.end) {
    case LookupAnswer::End::Quit:
        return QStringLiteral("通信を中止しました (プログラムの終了)");
    case LookupAnswer::End::TimedOut:
        // The name server, not the server, kept the GET waiting.
        return (direct
                ? QStringLiteral("サーバー '%1' の名前の解決が時間内に終わりません (%2 ミリ秒)")
                : QStringLiteral("プロキシサーバー '%1' の名前の解決が時間内に終わりません (%2 ミリ秒)"))
            .arg(name, QString::number(timeoutMs));
    case LookupAnswer::End::Found:
    case LookupAnswer::End::NotFound:
        break;
    }
    return unresolved(direct, name, shortened(answer.why, kHalfQuote));
}

bool proxyAsked(const Transfer& t, const Finished& f)
{
    return t.httpProxy && (f.connectStatus == 407 || (t.head.status == 407 && t.head.fromProxy));
}

void judge(
    const QUrl& url, const Proxy& proxy, int timeoutMs, Transfer& t, const Finished& f, HttpResult& result)
{
    const BodyDecoder& body = t.bodyDecoder();
    // A body ended at the length held here ended whole.
    const CURLcode code = t.lengthReached && f.code == CURLE_WRITE_ERROR
        ? CURLE_OK
        : f.code.value_or(CURLE_ABORTED_BY_CALLBACK);
    const QString stopped = bodyStop(body);
    result.status = int(f.status);
    if (!f.code) {
        result.error = QStringLiteral("通信を中止しました (プログラムの終了)");
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        result.error = QStringLiteral("応答がありません (%1 ミリ秒)").arg(timeoutMs);
    } else if (!stopped.isEmpty()) {
        result.error = stopped;
    } else if (t.head.status == 407 && !t.head.fromProxy) {
        // A server's own 407, ended at its status line: only a status.
        result.status = 407;
        result.error = QStringLiteral("HTTP 407");
    } else if (const QString fault = headerFault(t.head, code, f.detail); !fault.isEmpty()) {
        result.error = fault;
    } else if (proxyAsked(t, f)) {
        result.status = 407;
        result.error = proxyRefusal(proxy, t);
    } else if (f.status != 200 && f.status != 0) {
        result.error = QStringLiteral("HTTP %1").arg(f.status);
    } else if (!body.understood()) {
        result.error = QStringLiteral("受信したデータの圧縮形式 (%1) には対応していません")
                           .arg(shortened(body.name()));
    } else if (code == CURLE_PARTIAL_FILE || (code == CURLE_OK && t.received < t.lengthHeld)) {
        // Short of the announced length, or of the chunk that ends a chunked
        // body: counted as sent, whatever Content-Encoding the server chose.
        // Where libcurl read to the close past the length, the length is
        // held here.
        const qint64 announced = t.lengthHeld >= 0 ? t.lengthHeld : f.announced;
        result.error = announced >= 0
            ? QStringLiteral("受信したデータが途中で切れています (%1 / %2 バイト)")
                  .arg(bytes(t.received), bytes(announced))
            : QStringLiteral("受信したデータが途中で切れています (%1 バイトで切断)").arg(bytes(t.received));
    } else if (code != CURLE_OK) {
        result.error = transportError(code, url, proxy, f.detail);
    } else if (f.status == 0) {
        result.error = QStringLiteral("サーバーの応答を読めません");
    } else if (!body.whole()) {
        // A compressed stream that does not end.
        result.error = QStringLiteral("受信したデータが壊れています (%1)").arg(shortened(body.name()));
    } else {
        result.ok = true;
    }
}

} // namespace tvn::net
