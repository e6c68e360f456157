// A name lookup that hangs, for the tests of a GET whose server's name takes
// long to resolve. Preloaded (LD_PRELOAD) into a test's child program, it
// makes getaddrinfo of the name "slow.test" sleep TVN_SLOW_LOOKUP_MS
// milliseconds and then answer 127.0.0.1 (or the address
// TVN_SLOW_LOOKUP_ADDRESS names), or fail as an unknown name when
// TVN_SLOW_LOOKUP_FAILS is set; every other name goes to the system's own
// getaddrinfo. Each lookup of the name, as it begins, adds a line to the
// file TVN_SLOW_LOOKUP_COUNT names, if any, so that a test counts the
// lookups a program made.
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

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res)
{
    if (node && strcasecmp(node, "slow.test") == 0) {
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
        const char* address = getenv("TVN_SLOW_LOOKUP_ADDRESS");
        node = address && *address ? address : "127.0.0.1";
    }
    const Lookup lookup = systemLookup();
    return lookup ? lookup(node, service, hints, res) : EAI_SYSTEM;
}
