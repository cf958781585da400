#pragma once
// A fresh temporary directory for one test, removed afterwards. With Enter() the test
// also works in it (the tool keeps its files in the current directory) and the previous
// directory comes back at the end.

#include <filesystem>
#include <random>
#include <stdexcept>
#include <stdlib.h>
#include <string>

#include "support/utf8_path.h"

namespace testsupport {

class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "panelcfg") {
#ifdef _WIN32
        // No mkdtemp there: a fresh directory is one this call managed to create.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const auto candidate =
                std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(random()));
            std::error_code ec;
            if (std::filesystem::create_directory(candidate, ec)) path_ = candidate;
        }
        if (path_.empty()) throw std::runtime_error("no temporary directory");
#else
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
#endif
    }
    ~TempDir() {
        std::error_code ignored;
        if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Makes the directory the current one until the object goes away.
    void Enter() {
        if (previous_.empty()) previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    const std::filesystem::path& Path() const { return path_; }
    // The UTF-8 name of name (UTF-8) in the directory.
    std::string operator/(const std::string& name) const { return Utf8(path_ / PathOfUtf8(name)); }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

}  // namespace testsupport
