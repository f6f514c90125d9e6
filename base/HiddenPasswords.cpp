#include "base/HiddenPasswords.h"

#include <cstring>
#include <initializer_list>
#include <strings.h>

namespace {
// The password of the first URL in text: its first character and its length (0: none).
size_t passwordIn(char* text, char*& start)
{
    for (const char* scheme : {"postgresql://", "postgres://"}) {
        const size_t length = std::strlen(scheme);
        for (char* p = text; *p; ++p) {
            if (strncasecmp(p, scheme, length) != 0)
                continue;
            char* authority = p + length;
            // The user part ends at the last '@' before the path; the password follows its ':'.
            char* end = authority + std::strcspn(authority, "/?#");
            char* at = nullptr;
            for (char* q = authority; q < end; ++q)
                if (*q == '@')
                    at = q;
            if (!at)
                return 0;
            char* colon = static_cast<char*>(std::memchr(authority, ':', size_t(at - authority)));
            if (!colon)
                return 0;
            start = colon + 1;
            return size_t(at - start);
        }
    }
    return 0;
}
} // namespace

int HidePasswordsInArgv(int argc, char** argv)
{
    int hidden = 0;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        char* start = nullptr;
        const size_t length = passwordIn(argv[i], start);
        if (length == 0)
            continue;
        std::memset(start, '*', length);
        ++hidden;
    }
    return hidden;
}
