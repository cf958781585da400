// The window's settings file as a damaged disk or a hand edit may leave it: whatever the
// text, what is read is a setting the window can take (ports of digits, sites that are
// absolute folders, no control bytes, at most the recent sites it keeps), and what is
// written back reads back the same.
//
// Input: the file's text. Every fourth input also goes through a real file, so that the
// size limit and the reading of the file are tried too.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "app/settings.h"
#include "fuzz_support.h"

using namespace app;

namespace {

namespace fs = std::filesystem;

bool Clean(std::string_view value) {
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool Port(std::string_view value) {
    return value.empty() || (value.size() <= 5 && std::all_of(value.begin(), value.end(), [](char c) {
                                 return c >= '0' && c <= '9';
                             }));
}

bool Absolute(std::string_view site) {
    return !site.empty() && (site.front() == '/' || site.front() == '\\' ||
                             (site.size() >= 3 && site[1] == ':' &&
                              (site[2] == '/' || site[2] == '\\')));
}

void CheckTaken(const WindowSettings& s) {
    FUZZ_CHECK(Clean(s.port) && Clean(s.deviceIp));
    FUZZ_CHECK(Port(s.destinationPort) && Port(s.sourcePort));
    for (const std::string& item : s.items) {
        FUZZ_CHECK(!item.empty() && Clean(item) && item.find(',') == std::string::npos);
    }
    FUZZ_CHECK(s.recentSites.size() <= kMaxRecentSites);
    for (size_t i = 0; i < s.recentSites.size(); ++i) {
        FUZZ_CHECK(Absolute(s.recentSites[i]) && Clean(s.recentSites[i]));
        for (size_t j = 0; j < i; ++j) FUZZ_CHECK(s.recentSites[j] != s.recentSites[i]);
    }
}

// A folder of its own for the file, removed when the fuzzer ends.
struct Scratch {
    fs::path dir;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "fuzz-settings-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) __builtin_trap();
        dir = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

std::string ScratchFile() {
    static const Scratch scratch;
    return (scratch.dir / "settings.conf").string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const WindowSettings read = ParseSettings(text);
    CheckTaken(read);
    const std::string written = FormatSettings(read);
    FUZZ_CHECK(ParseSettings(written) == read);
    FUZZ_CHECK(FormatSettings(ParseSettings(written)) == written);

    if (size % 4 == 0) {
        const std::string path = ScratchFile();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
        const WindowSettings loaded = LoadSettings(path);
        FUZZ_CHECK(loaded == (size <= kMaxSettingsBytes ? read : WindowSettings{}));
    }
    return 0;
}
