#pragma once
// A name in the file system. Inside the tool a name is UTF-8 text, as every other text;
// the system is handed it in its own form: the same bytes on POSIX, UTF-16 on Windows.
// Every file and folder the tool opens is named through this type, since the other ways
// in (a std::filesystem::path made from a std::string, fopen, an fstream) read the name
// in the ANSI code page on Windows and lose or mangle whatever lies outside it.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class SystemPath {
  public:
    SystemPath() = default;
    // A name as the tool holds it. Malformed UTF-8 names no file that exists; it never
    // throws.
    explicit SystemPath(std::string utf8) : utf8_(std::move(utf8)) {}
    // A name the system or std::filesystem gave.
    static SystemPath FromNative(const std::filesystem::path& native);

    const std::string& Utf8() const { return utf8_; }
    bool Empty() const { return utf8_.empty(); }
    // For std::filesystem and the system's own calls; c_str() is the wide name on Windows.
    std::filesystem::path Native() const;
    // The name as the system writes it, its own separator throughout: a user of Windows
    // reads C:\site\PanelCfgV20.pel, never C:\site/PanelCfgV20.pel.
    std::string Shown() const;

    // name inside this folder, joined with the system's separator.
    SystemPath operator/(std::string_view name) const;
    // The folder the name is in; empty for a bare name.
    SystemPath Parent() const;

  private:
    std::string utf8_;
};

}  // namespace platform
