// A name lookup that hangs, for the tests of a GET whose server's name takes
// long to resolve. Preloaded (LD_PRELOAD) into a test's child program, it
// makes getaddrinfo of the name "slow.test" (in any case) sleep
// TVN_SLOW_LOOKUP_MS milliseconds and then answer; every other name goes to
// the system's own getaddrinfo. The answer:
// - TVN_SLOW_LOOKUP_FAILS set: an unknown name (EAI_NONAME), every time;
// - TVN_SLOW_LOOKUP_FAIL_FIRST naming a code (EAI_AGAIN, EAI_FAIL,
//   EAI_MEMORY, EAI_SYSTEM, EAI_NONAME): the process's first lookup of the
//   name fails so, and the later ones answer;
// - else the addresses TVN_SLOW_LOOKUP_ADDRESS names, separated by commas
//   ("fe80::1%lo,127.0.0.1"; 127.0.0.1 where none is given). Answers for
//   the lookups in turn stand apart by "|" ("127.0.0.1|127.0.0.2": the
//   first lookup answers 127.0.0.1, every later one 127.0.0.2).
// Each lookup of the name, as it begins, adds a line to the file
// TVN_SLOW_LOOKUP_COUNT names, if any, so that a test counts the lookups a
// program made.
//
// It is built without the sanitizers so that it loads into a program with
// them as well as into one without: in a sanitized program the sanitizer's
// own getaddrinfo comes first and hands on to this one.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

typedef int (*Lookup)(const char*, const char*, const struct addrinfo*, struct addrinfo**);

static Lookup systemLookup(void)
{
    static Lookup found;
    Lookup f = __atomic_load_n(&found, __ATOMIC_ACQUIRE);
    if (!f) {
        f = (Lookup)dlsym(RTLD_NEXT, "getaddrinfo");
        __atomic_store_n(&found, f, __ATOMIC_RELEASE);
    }
    return f;
}

static int codeNamed(const char* name)
{
    static const struct {
        const char* name;
        int code;
    } codes[] = { { "EAI_AGAIN", EAI_AGAIN }, { "EAI_FAIL", EAI_FAIL }, { "EAI_MEMORY", EAI_MEMORY },
        { "EAI_SYSTEM", EAI_SYSTEM }, { "EAI_NONAME", EAI_NONAME } };
    for (size_t i = 0; i < sizeof codes / sizeof codes[0]; ++i) {
        if (strcmp(name, codes[i].name) == 0)
            return codes[i].code;
    }
    return EAI_FAIL;
}

// The addresses of the turn-th answer of answers, each looked up as the
// numeric address it is and chained in order; an address the system does
// not take (an IPv6 one where the hints rule it out) is passed over.
static int answer(const char* answers, int turn, const char* service, const struct addrinfo* hints,
    struct addrinfo** res)
{
    char copy[1024];
    strncpy(copy, answers, sizeof copy - 1);
    copy[sizeof copy - 1] = '\0';
    char* group = copy;
    for (int i = 0; i < turn; ++i) {
        char* bar = strchr(group, '|');
        if (!bar)
            break;
        group = bar + 1;
    }
    char* end = strchr(group, '|');
    if (end)
        *end = '\0';
    const Lookup lookup = systemLookup();
    if (!lookup)
        return EAI_SYSTEM;
    struct addrinfo* first = NULL;
    struct addrinfo** tail = &first;
    int code = EAI_NONAME;
    char* keep = NULL;
    for (char* address = strtok_r(group, ",", &keep); address; address = strtok_r(NULL, ",", &keep)) {
        struct addrinfo* list = NULL;
        code = lookup(address, service, hints, &list);
        if (code != 0)
            continue;
        *tail = list;
        while (*tail)
            tail = &(*tail)->ai_next;
    }
    *res = first;
    return first ? 0 : code;
}

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res)
{
    if (!node || strcasecmp(node, "slow.test") != 0) {
        const Lookup lookup = systemLookup();
        return lookup ? lookup(node, service, hints, res) : EAI_SYSTEM;
    }
    static int lookups;
    const int turn = __atomic_fetch_add(&lookups, 1, __ATOMIC_ACQ_REL);
    const char* count = getenv("TVN_SLOW_LOOKUP_COUNT");
    if (count && *count) {
        const int fd = open(count, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0) {
            while (write(fd, "lookup\n", 7) < 0 && errno == EINTR) { }
            close(fd);
        }
    }
    const char* ms = getenv("TVN_SLOW_LOOKUP_MS");
    const long n = ms ? strtol(ms, NULL, 10) : 0;
    struct timespec left = { n / 1000, (n % 1000) * 1000000L };
    while (nanosleep(&left, &left) != 0 && errno == EINTR) { }
    if (getenv("TVN_SLOW_LOOKUP_FAILS"))
        return EAI_NONAME;
    const char* failFirst = getenv("TVN_SLOW_LOOKUP_FAIL_FIRST");
    if (failFirst && *failFirst && turn == 0) {
        errno = ECONNREFUSED; // what EAI_SYSTEM tells
        return codeNamed(failFirst);
    }
    const char* addresses = getenv("TVN_SLOW_LOOKUP_ADDRESS");
    return answer(addresses && *addresses ? addresses : "127.0.0.1", turn, service, hints, res);
}
