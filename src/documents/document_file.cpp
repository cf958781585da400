/*
 * Converts a document's line ends to the system's and hands the result to an atomic file write.
 */
#include "documents/document_file.h"

#include "platform/system/folders.h"

namespace documents {

std::string WithLineEnds(std::string_view text, std::string_view lineEnd) {
    // Nothing is converted for "\n", so a "\r\n" already in the text stays as it is. On the other
    // path a lone "\r" is copied unchanged.
    if (lineEnd == "\n") return std::string(text);
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            out += lineEnd;
        } else if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += lineEnd;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool SaveDocument(const std::string& path, std::string_view text) {
    return platform::folders::WriteFileAtomically(
        path, WithLineEnds(text, platform::folders::TextLineEnd()));
}

}  // namespace documents
