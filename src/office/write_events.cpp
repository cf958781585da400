/*
 * Writes the progress and end events of a write run as one-line JSON objects and reads such lines
 * back. The two JsonLine functions build the text directly, passing free text through Quoted.
 * ParseWriteEvent has Reader flatten a line into a map of texts, picks the kind of event by its
 * "event" field, and converts the values with Whole and Flag, giving nullopt when a required one
 * is missing or malformed. Field names are spelled out in both directions, so a change to one must
 * be made in the other.
 */
#include "office/write_events.h"

#include <cstdio>
#include <map>

namespace office {

using download::RunOutcome;

namespace {

// The outcomes an end line may name. None is left out, so its empty word is refused by
// ParseWriteEvent.
constexpr RunOutcome kEnds[] = {RunOutcome::Done, RunOutcome::Failed, RunOutcome::Stopped,
                                RunOutcome::NotStarted};

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, the bytes of a UTF-8 character are negative and would pass for
        // control characters below 0x20; the cast prevents that.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20) {
            // The escape is six characters and a terminating zero, seven bytes in all.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;  // UTF-8 passes as it is
        }
    }
    return out + "\"";
}

std::string Number(uint64_t n) { return std::to_string(n); }
std::string Number(int64_t n) { return std::to_string(n); }

// A flat object of strings, whole numbers, booleans and nulls: all the events hold. Each
// value is kept as its text (strings unescaped); a null is absent from the map.
using Fields = std::map<std::string, std::string, std::less<>>;

// Walks the text once, with pos_ on the next character to read. It holds only a view, so the text
// must outlive the reader.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Reads key, colon and value until the closing brace. A comma must be followed by another
    // quoted key, so {"a":1,} is refused.
    std::optional<Fields> Object() {
        Fields fields;
        Space();
        if (!Take('{')) return std::nullopt;
        Space();
        if (Take('}')) return End(std::move(fields));
        for (;;) {
            Space();
            auto key = String();
            Space();
            if (!key || !Take(':')) return std::nullopt;
            Space();
            if (Peek() == '"') {
                auto value = String();
                if (!value) return std::nullopt;
                fields[*key] = *value;
            } else {
                // A bare value runs to the next comma, brace or space and is kept unjudged; Whole
                // and Flag decide later whether it is a number or a boolean. An empty one, as in
                // {"a":}, ends the reading.
                const size_t start = pos_;
                while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' &&
                       text_[pos_] != ' ')
                    ++pos_;
                const std::string_view word = text_.substr(start, pos_ - start);
                if (word.empty()) return std::nullopt;
                // A null leaves no entry, so the callers' lookups treat it like a missing field.
                // The quoted string "null" is an ordinary text and is kept.
                if (word != "null") fields[*key] = std::string(word);
            }
            Space();
            if (Take('}')) return End(std::move(fields));
            if (!Take(',')) return std::nullopt;
        }
    }

  private:
    // After the closing brace only blanks may follow; two objects on one line are refused.
    std::optional<Fields> End(Fields fields) {
        Space();
        if (pos_ != text_.size()) return std::nullopt;
        return fields;
    }
    // The zero at the end of the text matches none of the characters Take is asked for, so reading
    // stops there without a bounds check at each call.
    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
    bool Take(char c) {
        if (Peek() != c) return false;
        ++pos_;
        return true;
    }
    // A carriage return counts as a blank, so a line cut from CRLF text still parses. A newline
    // does not: the caller passes one line without it.
    void Space() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\r'))
            ++pos_;
    }
    // Starts on the opening quote and leaves pos_ just after the closing one. A text that ends
    // before its closing quote, or an unknown escape, gives nullopt.
    std::optional<std::string> String() {
        if (!Take('"')) return std::nullopt;
        std::string out;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) return std::nullopt;
            const char e = text_[pos_++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'u': {
                    if (pos_ + 4 > text_.size()) return std::nullopt;
                    unsigned code = 0;
                    // Each hex digit shifts the earlier ones up four bits: 001f goes through 0, 0,
                    // 1 and then 16 + 15 = 31.
                    for (int i = 0; i < 4; ++i) {
                        const char h = text_[pos_++];
                        code <<= 4;
                        if (h >= '0' && h <= '9') code |= static_cast<unsigned>(h - '0');
                        else if (h >= 'a' && h <= 'f') code |= static_cast<unsigned>(h - 'a' + 10);
                        else if (h >= 'A' && h <= 'F') code |= static_cast<unsigned>(h - 'A' + 10);
                        else return std::nullopt;
                    }
                    // What the writer escapes: control characters only.
                    if (code >= 0x80) return std::nullopt;
                    // A code below 0x80 is a single byte in UTF-8, so the cast is the whole
                    // encoding.
                    out += static_cast<char>(code);
                    break;
                }
                default:
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// Reads a whole decimal number and sets out only on success. A missing field, an empty text, a
// lone minus or a character that is not a digit gives false. For "-12" the digits build 1 and then
// 12, and the sign is applied last.
template <typename T>
bool Whole(const Fields& f, std::string_view key, T& out) {
    const auto it = f.find(key);
    if (it == f.end() || it->second.empty()) return false;
    const std::string& text = it->second;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        // A count cannot be negative: without this, "-1" would wrap to a huge unsigned number.
        if constexpr (std::is_unsigned_v<T>) return false;
        negative = true;
        i = 1;
    }
    if (i == text.size()) return false;
    T value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = static_cast<T>(value * 10 + static_cast<T>(text[i] - '0'));
    }
    out = negative ? static_cast<T>(-value) : value;
    return true;
}

bool Flag(const Fields& f, std::string_view key, bool& out) {
    const auto it = f.find(key);
    if (it == f.end() || (it->second != "true" && it->second != "false")) return false;
    out = it->second == "true";
    return true;
}

}  // namespace

// These words go into the end line and are compared again when it is read, so changing one changes
// the format for scripts that read it.
const char* OutcomeWord(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Done:
            return "done";
        case RunOutcome::Failed:
            return "failed";
        case RunOutcome::Stopped:
            return "stopped";
        case RunOutcome::NotStarted:
            return "not-started";
        case RunOutcome::None:
            break;
    }
    return "";
}

std::string JsonLine(const WriteProgressEvent& e) {
    return "{\"event\":\"progress\",\"bytes\":" + Number(e.bytes) +
           ",\"bytes_total\":" + Number(e.bytesTotal) + ",\"frames\":" + Number(e.frames) +
           ",\"frames_total\":" + Number(e.framesTotal) + ",\"elapsed_ms\":" +
           Number(e.elapsedMs) + ",\"left_ms\":" + (e.leftMs ? Number(*e.leftMs) : "null") + "}";
}

// The message and the reason are free text and go through Quoted. A missing reason is written as a
// bare null, which keeps it distinct from an empty sentence.
std::string JsonLine(const WriteEndEvent& e) {
    return std::string("{\"event\":\"end\",\"outcome\":") + Quoted(OutcomeWord(e.outcome)) +
           ",\"frames_sent\":" + Number(e.framesSent) + ",\"frames_held\":" +
           Number(e.framesHeld) + ",\"check\":" + (e.check ? "true" : "false") +
           ",\"bytes\":" + Number(e.bytes) + ",\"bytes_total\":" + Number(e.bytesTotal) +
           ",\"elapsed_ms\":" + Number(e.elapsedMs) + ",\"message\":" + Quoted(e.message) +
           ",\"reason\":" + (e.reason ? Quoted(*e.reason) : "null") + "}";
}

// Fields that are not looked up here are ignored, so a line with additional ones still reads.
std::optional<WriteEvent> ParseWriteEvent(std::string_view line) {
    const std::optional<Fields> f = Reader(line).Object();
    if (!f) return std::nullopt;
    const auto kind = f->find("event");
    if (kind == f->end()) return std::nullopt;
    if (kind->second == "progress") {
        WriteProgressEvent e;
        if (!Whole(*f, "bytes", e.bytes) || !Whole(*f, "bytes_total", e.bytesTotal) ||
            !Whole(*f, "frames", e.frames) || !Whole(*f, "frames_total", e.framesTotal) ||
            !Whole(*f, "elapsed_ms", e.elapsedMs)) {
            return std::nullopt;
        }
        int64_t left = 0;
        // Absent or null means the time left is not known and leaves leftMs unset; a value that is
        // present but no number refuses the line.
        if (f->contains("left_ms")) {
            if (!Whole(*f, "left_ms", left)) return std::nullopt;
            e.leftMs = left;
        }
        return e;
    }
    if (kind->second == "end") {
        WriteEndEvent e;
        const auto outcome = f->find("outcome");
        if (outcome == f->end()) return std::nullopt;
        bool known = false;
        for (RunOutcome end : kEnds) {
            if (outcome->second == OutcomeWord(end)) {
                e.outcome = end;
                known = true;
            }
        }
        const auto message = f->find("message");
        // The message may be empty but must be there. An outcome word outside kEnds refuses the
        // line, so the default outcome of the event never stands in for an unknown one.
        if (!known || message == f->end() || !Whole(*f, "frames_sent", e.framesSent) ||
            !Whole(*f, "frames_held", e.framesHeld) || !Flag(*f, "check", e.check) ||
            !Whole(*f, "bytes", e.bytes) || !Whole(*f, "bytes_total", e.bytesTotal) ||
            !Whole(*f, "elapsed_ms", e.elapsedMs)) {
            return std::nullopt;
        }
        e.message = message->second;
        if (const auto reason = f->find("reason"); reason != f->end()) e.reason = reason->second;
        return e;
    }
    return std::nullopt;
}

}  // namespace office
