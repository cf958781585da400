// What counts as UTF-8 where text must be UTF-8 (JSON, CSV, the decision whether a zone
// table is UTF-8 or GBK), and what stands in for a byte that is not.

#include "documents/utf8.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Utf8Test, OnlyWhatTheStandardAllowsIsValidAndEachOtherByteIsReplaced) {
    const std::string r(documents::kReplacementCharacter);
    struct Case {
        const char* what;
        std::string text;
        bool valid;
        std::string replaced;
    };
    const Case cases[] = {
        {"ASCII", "site-1", true, "site-1"},
        {"Chinese", "三号楼", true, "三号楼"},
        {"a four-byte character", "\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
        {"GBK of 三号", "\xC8\xFD\xBA\xC5", false, r + r + r + r},
        {"a lead byte at the end", "a\xE4", false, "a" + r},
        {"a sequence cut short", "\xE4\xB8x", false, r + r + "x"},
        {"an overlong slash", "\xC0\xAF", false, r + r},
        {"an overlong three-byte form", "\xE0\x80\xAF", false, r + r + r},
        {"a surrogate", "\xED\xA0\x80", false, r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false, r + r + r + r},
        {"a lone continuation byte", "\x80", false, r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(documents::IsValidUtf8(c.text), c.valid);
        EXPECT_EQ(documents::ReplaceInvalidUtf8(c.text), c.replaced);
        EXPECT_TRUE(documents::IsValidUtf8(documents::ReplaceInvalidUtf8(c.text)));
    }
}

}  // namespace
