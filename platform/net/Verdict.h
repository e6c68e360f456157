#pragma once

#include "platform/net/Lookup.h"
#include "platform/net/Proxy.h"
#include "platform/net/Result.h"
#include "platform/net/Transfer.h"

#include <QUrl>
#include <optional>

#include <curl/curl.h>

namespace tvn::net {

// What libcurl tells of a finished transfer, beside what the callbacks read.
struct Finished {
    std::optional<CURLcode> code; // nullopt: stopped before its end
    long status = 0; // CURLINFO_RESPONSE_CODE
    long connectStatus = 0; // the proxy's answer to CONNECT
    curl_off_t announced = -1; // the length the reply announced, -1 for none
    const char* detail = ""; // libcurl's error buffer
};

// Whether the transfer ended at the proxy's own 407: its answer to the
// request it reads itself, or to CONNECT before the tunnel opened. A
// server's 407 is the server's status, through a proxy or not.
bool proxyAsked(const Transfer& t, const Finished& f);

// Fills result's ok, status and error from what one GET of url through proxy,
// with timeoutMs, told: the first failure found, in the order that names its
// first cause (the program's quit, the time limit, the body's own limits,
// a server's 407, the header, the proxy, the status, the coding, the
// transport), or ok.
void judge(
    const QUrl& url, const Proxy& proxy, int timeoutMs, Transfer& t, const Finished& f, HttpResult& result);

// What a lookup that ended without an address tells of a GET of url through
// proxy, whose limit was timeoutMs: the name is the proxy's where one is
// named, else the server's.
QString lookupFailure(const QUrl& url, const Proxy& proxy, const LookupAnswer& answer, int timeoutMs);

} // namespace tvn::net
