// Preloaded into the command line to stand for a system whose conversion modules cannot
// be loaded: every conversion the C library would open fails as it then does.

#include <cerrno>

#include <iconv.h>

extern "C" iconv_t iconv_open(const char*, const char*) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
}
