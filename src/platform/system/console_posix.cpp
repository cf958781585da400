#include <cstdio>

#include <unistd.h>

#include "platform/system/console.h"

namespace platform::console {

namespace {

std::FILE* FileOf(Stream stream) { return stream == Stream::Out ? stdout : stderr; }

}  // namespace

bool IsConsole(Stream stream) { return ::isatty(::fileno(FileOf(stream))) == 1; }

// A terminal takes UTF-8 as it is; there is nothing to convert.
bool Write(Stream stream, std::string_view utf8) {
    std::FILE* file = FileOf(stream);
    return std::fwrite(utf8.data(), 1, utf8.size(), file) == utf8.size() && std::fflush(file) == 0;
}

}  // namespace platform::console
