#pragma once
// The project's own sources as text, for tests that hold a rule to its one home: a message,
// a call or a format written out again elsewhere fails them.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_bytes.h"

namespace testsupport {

struct SourceFile {
    std::string path;  // relative to src/, with '/' separators: "documents/diff.cpp"
    std::string text;  // the file's bytes
};

// Every .cpp and .h under src/, in a stable order.
inline std::vector<SourceFile> SourceFiles(const std::string& sourceDir) {
    const std::filesystem::path src = std::filesystem::path(sourceDir) / "src";
    std::vector<SourceFile> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        const std::vector<uint8_t> bytes = ReadBytes(entry.path().string());
        files.push_back({entry.path().lexically_relative(src).generic_string(),
                         std::string(bytes.begin(), bytes.end())});
    }
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
}

// The file's text without its comments, string and character literals kept as they are
// written (escapes unresolved), so a sentence quoted in a comment counts for nothing.
inline std::string WithoutComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 2;
        } else if (c == 'R' && i + 1 < text.size() && text[i + 1] == '"') {
            // A raw literal R"delim( … )delim".
            const size_t open = text.find('(', i + 2);
            if (open == std::string::npos) break;
            const std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
            const size_t end = text.find(close, open);
            const size_t stop = end == std::string::npos ? text.size() : end + close.size();
            out.append(text, i, stop - i);
            i = stop;
        } else if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < text.size() && text[j] != c && text[j] != '\n') j += text[j] == '\\' ? 2 : 1;
            const size_t stop = std::min(j + 1, text.size());
            out.append(text, i, stop - i);
            i = stop;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The ordinary string literals of the text, comments left out, each without its quotes.
inline std::vector<std::string> StringLiterals(const std::string& text) {
    const std::string code = WithoutComments(text);
    std::vector<std::string> literals;
    for (size_t i = 0; i < code.size();) {
        if (code[i] == 'R' && i + 1 < code.size() && code[i + 1] == '"') {
            const size_t open = code.find('(', i + 2);
            if (open == std::string::npos) break;
            const std::string close = ")" + code.substr(i + 2, open - i - 2) + "\"";
            const size_t end = std::min(code.find(close, open), code.size());
            literals.push_back(code.substr(open + 1, end - open - 1));
            i = end == code.size() ? end : end + close.size();
        } else if (code[i] == '\'') {
            size_t j = i + 1;
            while (j < code.size() && code[j] != '\'' && code[j] != '\n')
                j += code[j] == '\\' ? 2 : 1;
            i = j + 1;
        } else if (code[i] == '"') {
            size_t j = i + 1;
            while (j < code.size() && code[j] != '"' && code[j] != '\n')
                j += code[j] == '\\' ? 2 : 1;
            literals.push_back(code.substr(i + 1, std::min(j, code.size()) - i - 1));
            i = j + 1;
        } else {
            ++i;
        }
    }
    return literals;
}

}  // namespace testsupport
