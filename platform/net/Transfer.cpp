#include "platform/net/Transfer.h"

#include "platform/net/Proxy.h"

#include <algorithm>
#include <cstring>

namespace tvn::net {

namespace {

bool isAllDigits(QByteArrayView text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A length as a number where it is all digits, so that "07" and "7" agree;
// any other text as it was sent ("+7", "7 000", "0x7"), which no reader may
// take for a number.
QByteArray lengthValue(const QByteArray& text)
{
    bool number = false;
    const qint64 n = isAllDigits(text) ? text.toLongLong(&number) : -1;
    return number ? QByteArray::number(n) : text;
}

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || (c && std::strchr("!#$%&'*+-.^_`|~", c));
}

// The challenges of one Proxy-Authenticate value into head: the value is a
// list of challenges, each a scheme followed by its parameters or a token,
// all separated by commas (commas inside quoted strings excepted); an item
// that starts with a name and "=" is a parameter of the challenge before it.
void addChallenges(ReplyHead& head, const QByteArray& value)
{
    QList<QByteArray> items;
    QByteArray item;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (quoted && c == '\\' && i + 1 < value.size()) {
            item += value.mid(i, 2);
            ++i;
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            items << item;
            item.clear();
        } else {
            item += c;
        }
    }
    items << item;
    for (const QByteArray& raw : std::as_const(items)) {
        const QByteArray text = raw.trimmed();
        qsizetype end = 0;
        while (end < text.size() && isTokenChar(text[end]))
            ++end;
        if (end == 0 || (end < text.size() && text[end] != ' ' && text[end] != '\t'))
            continue; // not a token: neither a scheme nor a parameter's name
        if (text.mid(end).trimmed().startsWith('='))
            continue; // a parameter
        const QByteArray scheme = text.left(end);
        const QByteArray lower = scheme.toLower();
        if (isPasswordScheme(scheme))
            head.proxyAsksPassword = true;
        if (lower == "ntlm" && end < text.size())
            head.proxyNtlmGoesOn = true;
        const bool named = std::any_of(head.proxySchemes.begin(), head.proxySchemes.end(),
            [&](const QByteArray& s) { return s.toLower() == lower; });
        if (!named && head.proxySchemes.size() < ReplyHead::kMaxProxySchemes)
            head.proxySchemes << scheme;
    }
}

// libcurl's header callback: each line of each reply's header as it came,
// its line end kept, the status line and the blank line that ends it among
// them (the lines of a chunked body's trailer too, after the body).
size_t onHeader(char* data, size_t size, size_t count, void* userData)
{
    Transfer& t = *static_cast<Transfer*>(userData);
    ReplyHead& head = t.head;
    const size_t length = size * count;
    const QByteArray line(data, qsizetype(length));
    if (!head.statusSeen || head.ended) {
        // Another reply follows an interim one, a proxy's 407 that libcurl
        // answers with the password, or the proxy's 2xx that opened the
        // tunnel to an https server; after any other reply its body began,
        // and what comes is its trailer, never a new reply.
        const bool tunnelOpened = t.tunnel && !t.tunnelOpen && head.statusSeen && head.status / 100 == 2;
        const bool replyMayFollow
            = !head.statusSeen || head.status < 200 || (head.status == 407 && head.fromProxy) || tunnelOpened;
        if (replyMayFollow && line.startsWith("HTTP/")) {
            t.tunnelOpen = t.tunnelOpen || tunnelOpened;
            head = ReplyHead {};
            head.statusSeen = true;
            head.status = line.trimmed().split(' ').value(1).toInt();
            head.fromProxy = t.proxyAnswers();
            // A server's 407 asks for nothing the program could give, but
            // libcurl would take its Proxy-Authenticate for the proxy's
            // question and send the proxy's password in a CONNECT the proxy
            // never asked for. The transfer ends here, before libcurl reads
            // the challenge, and the status is all it tells.
            if (head.status == 407 && !head.fromProxy)
                return 0;
        }
        return length;
    }
    if (line == "\r\n" || line == "\n") {
        head.ended = true;
        // A proxy that answers NTLM's first message without its second has
        // not carried the exchange on, and never will: libcurl would send
        // the first again, on each new connection where the proxy closes
        // after its 407, until its room for headers ran out.
        if (head.status == 407 && head.fromProxy && t.ntlmFirstSent && !head.proxyNtlmGoesOn)
            return 0;
        if (head.status != 200)
            return length;
        // A 200 is the reply that counts: where its body ends, or what it
        // holds, must be known.
        if (!head.bodyReadable())
            return 0;
        t.lengthHeld = head.lengthToHold();
        // An empty body that libcurl would wait for until the close.
        t.lengthReached = t.lengthHeld == 0;
        return t.lengthReached ? 0 : length;
    }
    head.read(line);
    return length;
}

// libcurl's write callback: the body as sent, after its chunked framing.
// Anything other than the size handed in ends the transfer at once: a
// failure, but where the body reached the length held here
// (lengthReached).
size_t onBody(char* data, size_t size, size_t count, void* userData)
{
    Transfer& t = *static_cast<Transfer*>(userData);
    const size_t length = size * count;
    // The body of another status, or of a reply whose header did not end,
    // is not taken.
    if (t.head.status != 200 || !t.head.ended)
        return 0;
    BodyDecoder& decoder = t.bodyDecoder();
    // Bytes that cannot be decoded are not worth receiving.
    if (!decoder.understood())
        return 0;
    // Where libcurl reads to the close past the length the header names,
    // the body ends at that length, and what follows is not the body.
    const qint64 taken
        = t.lengthHeld >= 0 ? std::min(qint64(length), t.lengthHeld - t.received) : qint64(length);
    t.received += taken;
    if (!decoder.feed(QByteArray(data, qsizetype(taken)), *t.sink))
        return 0;
    // The transfer ends at the body's end, also where the server keeps the
    // connection open.
    t.lengthReached = t.lengthHeld >= 0 && t.received == t.lengthHeld;
    return t.lengthReached ? 0 : length;
}

// The type of the NTLM message in a Proxy-Authorization's credentials
// (base64): 1 for the first, which holds no password, 3 for the third,
// made from it; 0 for none that reads as one.
int ntlmMessage(QByteArrayView credentials)
{
    // The signature and the type, the message's first twelve bytes.
    const QByteArray head = QByteArray::fromBase64(
        credentials.first(std::min<qsizetype>(16, credentials.size())).toByteArray());
    if (head.size() < 12 || !head.startsWith(QByteArrayView("NTLMSSP\0", 8)) || head[9] || head[10]
        || head[11])
        return 0;
    return quint8(head[8]);
}

// The value of the first Proxy-Authorization of a request's header, found
// in its bytes as sent; empty where it carries none.
QByteArrayView proxyAuthorization(QByteArrayView request)
{
    static constexpr QByteArrayView name = "proxy-authorization:";
    for (qsizetype at = request.indexOf('\n'); at >= 0; at = request.indexOf('\n', at + 1)) {
        const QByteArrayView line = request.sliced(at + 1);
        if (line.size() > name.size() && qstrnicmp(line.data(), name.data(), name.size()) == 0) {
            const QByteArrayView value = line.sliced(name.size());
            const qsizetype end = value.indexOf('\n');
            return (end < 0 ? value : value.first(end)).trimmed();
        }
    }
    return {};
}

// libcurl's debug callback, set where an HTTP proxy is used: of what it
// tells, only the header of each request it sends is read, for what its
// Proxy-Authorization says of the password.
int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* userData)
{
    if (type != CURLINFO_HEADER_OUT)
        return 0;
    Transfer& t = *static_cast<Transfer*>(userData);
    const QByteArrayView value = proxyAuthorization(QByteArrayView(data, qsizetype(size)));
    const qsizetype blank = value.indexOf(' ');
    const QByteArrayView scheme = blank < 0 ? value : value.first(blank);
    t.ntlmFirstSent = false;
    if (scheme.compare("NTLM", Qt::CaseInsensitive) == 0) {
        const int message = ntlmMessage(value.sliced(blank < 0 ? value.size() : blank + 1).trimmed());
        t.ntlmFirstSent = message == 1;
        t.passwordSent = t.passwordSent || message == 3;
    } else if (!scheme.isEmpty() && isPasswordScheme(scheme.toByteArray())) {
        t.passwordSent = true;
    }
    return 0;
}

// Runs the transfer of h through multi until it ends or stop is set (then
// answers nullopt). Called on the worker thread; curl_multi_wakeup from the
// caller's thread ends the wait at once.
std::optional<CURLcode> perform(CURLM* multi, CURL* h, const std::atomic<bool>& stop)
{
    std::optional<CURLcode> code;
    if (curl_multi_add_handle(multi, h) != CURLM_OK)
        return CURLE_FAILED_INIT;
    while (!stop) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == h)
                code = message->data.result;
        }
        if (code)
            break;
        if (curl_multi_poll(multi, nullptr, 0, 1000, nullptr) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
    }
    curl_multi_remove_handle(multi, h);
    return code;
}

} // namespace

QByteArray ReplyHead::encoding() const
{
    QList<QByteArray> named;
    for (const QByteArray& value : encodings) {
        if (!value.isEmpty())
            named << value;
    }
    return named.join(", ");
}

std::optional<QByteArray> ReplyHead::unreadableLength() const
{
    // Each item read where it stands: asked of every reply, it costs a GET
    // nothing it need not.
    for (const QByteArray& value : lengthValues) {
        const QByteArrayView all(value);
        for (qsizetype start = 0;;) {
            const qsizetype comma = all.indexOf(',', start);
            const qsizetype end = comma < 0 ? all.size() : comma;
            if (!isAllDigits(all.sliced(start, end - start).trimmed()))
                return value;
            if (comma < 0)
                break;
            start = comma + 1;
        }
    }
    return std::nullopt;
}

bool ReplyHead::lengthsDiffer() const
{
    for (const QByteArray& length : lengths) {
        if (length != lengths.first())
            return true;
    }
    return false;
}

namespace {

// The codings of Transfer-Encoding values, each in lower case.
QList<QByteArray> codingsOf(const QList<QByteArray>& values)
{
    QList<QByteArray> codings;
    for (const QByteArray& value : values) {
        for (const QByteArray& coding : value.split(',')) {
            if (!coding.trimmed().isEmpty())
                codings << coding.trimmed().toLower();
        }
    }
    return codings;
}

} // namespace

bool ReplyHead::chunked() const
{
    return codingsOf(transferCodings).contains("chunked");
}

bool ReplyHead::chunkedForLibcurl() const
{
    return codingsOf(transferCodingsFirstLines).contains("chunked");
}

bool ReplyHead::transferCodingTaken() const
{
    const QList<QByteArray> codings = codingsOf(transferCodings);
    return std::all_of(codings.begin(), codings.end(),
        [](const QByteArray& coding) { return coding == "chunked" || coding == "identity"; });
}

qint64 ReplyHead::lengthToHold() const
{
    // libcurl goes by the length only where no Transfer-Encoding is named at
    // all, and by the chunks where one of them is chunked.
    if (transferCodingsFirstLines.isEmpty() || chunkedForLibcurl() || lengths.isEmpty() || lengthsDiffer())
        return -1;
    bool number = false;
    const qint64 n = isAllDigits(lengths.first()) ? lengths.first().toLongLong(&number) : -1;
    return number ? n : -1;
}

ReplyHead::Misreading ReplyHead::misreading() const
{
    // Most headers have none, and ask nothing more.
    if (misreadings_.isEmpty())
        return {};
    // Read once for the whole header, not once for each misread line.
    const bool chunksHidden = chunked() != chunkedForLibcurl();
    const bool lengthRead = transferCodingsFirstLines.isEmpty();
    for (const auto& [field, m] : misreadings_) {
        // A length libcurl does not go by does not matter: it reads the
        // body to the close under a Transfer-Encoding without chunked, or
        // reads the chunks.
        const bool matters
            = field == Field::TransferCoding ? m.how == Misread::Spaced || chunksHidden : lengthRead;
        if (matters)
            return m;
    }
    return {};
}

void ReplyHead::misreadAs(Misread how)
{
    // A header is misread once, however many lines go on with it: the
    // first way it was misread is the one told.
    if (lastMisread_)
        return;
    lastMisread_ = true;
    misreadings_.append({ last_, Misreading { how, lastName_ } });
}

void ReplyHead::read(const QByteArray& line)
{
    ++lines;
    if (line.startsWith(' ') || line.startsWith('\t')) {
        // The value of the line before goes on, appended where it stands: a
        // header folded over many lines costs no more than one that long.
        const QByteArray more = line.trimmed();
        QList<QByteArray>* values = last_ == Field::Encoding ? &encodings
            : last_ == Field::Length                         ? &lengths
            : last_ == Field::TransferCoding                 ? &transferCodings
                                                             : nullptr;
        if (more.isEmpty())
            return;
        const auto goOn = [&](QByteArray& value) {
            if (!value.isEmpty())
                value += ' ';
            value += more;
        };
        if (values)
            goOn(values->last());
        if (last_ == Field::Length)
            goOn(lengthValues.last());
        // A challenge's line read on its own, so that a long fold costs
        // each line once: its items go on those of the line before.
        if (last_ == Field::ProxyChallenge) {
            proxyChallengeFolded = true;
            addChallenges(*this, more);
        }
        if (last_ == Field::Length || last_ == Field::TransferCoding)
            misreadAs(Misread::Folded);
        return;
    }
    last_ = Field::Other;
    lastMisread_ = false;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return;
    const QByteArray sentName = line.left(colon);
    const QByteArray name = sentName.trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-encoding") {
        encodings << value;
        last_ = Field::Encoding;
    } else if (name == "content-length") {
        for (const QByteArray& part : value.split(','))
            lengths << lengthValue(part.trimmed());
        lengthValues << value;
        last_ = Field::Length;
    } else if (name == "transfer-encoding") {
        transferCodings << value;
        // libcurl does not read a name with a blank before its colon.
        if (sentName == sentName.trimmed())
            transferCodingsFirstLines << value;
        last_ = Field::TransferCoding;
    } else {
        if (name == "proxy-authenticate") {
            addChallenges(*this, value);
            last_ = Field::ProxyChallenge;
        }
        return;
    }
    lastName_ = sentName.trimmed();
    // libcurl reads these two only where the colon follows the name at once.
    if (last_ != Field::Encoding && sentName != lastName_)
        misreadAs(Misread::Spaced);
}

BodyDecoder& Transfer::bodyDecoder()
{
    if (!decoder)
        decoder.emplace(head.encoding(), maxBytes);
    return *decoder;
}

void readInto(CURL* h, Transfer& t)
{
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    // libcurl hands the debug callback what it would print: nothing of it
    // reaches the terminal. It formats what it tells only while it tells
    // it, which costs each GET its share: only where a password may go.
    if (t.httpProxy) {
        curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, onDebug);
        curl_easy_setopt(h, CURLOPT_DEBUGDATA, &t);
        curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    }
}

Worker::Worker(CURLM* multi, CURL* h)
    : multi_(multi)
    , thread_([this, h] {
        code_ = perform(multi_, h, stop_);
        QMetaObject::invokeMethod(&loop_, &QEventLoop::quit, Qt::QueuedConnection);
    })
{
}

std::optional<CURLcode> Worker::wait()
{
    loop_.exec();
    stopAndJoin();
    return code_;
}

void Worker::stopAndJoin()
{
    if (!thread_.joinable())
        return;
    stop_ = true;
    curl_multi_wakeup(multi_);
    thread_.join();
}

} // namespace tvn::net
