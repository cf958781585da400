#include <cstdio>
#include <cstdlib>
#include <string>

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

// The variables in the order the C library reads them for messages; the first one set
// decides, even when it names C.
std::string UserLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string locale = value;
        locale = locale.substr(0, locale.find_first_of("_.@"));
        if (locale == "C" || locale == "POSIX") return {};
        return locale;
    }
    return {};
}

System ThisSystem() { return System::Posix; }

}  // namespace platform::console
