// Documents on disk: made with "\n", written in the line ends of the system (CRLF on
// Windows, where Notepad and `type` expect them; LF stays on Linux), by every writer of
// a document, and nothing else in the text changed.

#include "documents/document_file.h"

#include <gtest/gtest.h>
#include <string>

#include "documents/document_file_test.h"
#include "documents/handover_html.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

using documents::WithLineEnds;

TEST(WithLineEnds, WritesEveryLineEndOnceInTheGivenEnd) {
    struct Case {
        const char* text;
        const char* crlf;
    };
    const Case cases[] = {
        {"", ""},
        {"one line", "one line"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"a\r\nb\n", "a\r\nb\r\n"},            // one already CRLF is not doubled
        {"a\rb\n", "a\rb\r\n"},                // a lone CR is no line end of ours
        {"\"x\ny\",1\n", "\"x\r\ny\",1\r\n"},  // a CSV cell of two lines too
        {"站点: 北区\n主机: 未写入过\n", "站点: 北区\r\n主机: 未写入过\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.crlf, WithLineEnds(c.text, "\r\n"));
        EXPECT_EQ(c.text, WithLineEnds(c.text, "\n")) << "LF is left as it is";
    }
}

// The CSV, the JSON and the text export of the command line and the window's handover
// page all go through SaveOwnerOnly; the report through WriteReport (report_test).
TEST(SaveDocument, EveryDocumentWriterWritesTheSystemsLineEnds) {
    testsupport::TempDir dir{"line-ends"};
    const std::string text = "第一行\n\"two\nlines\",2\n\n";
    const std::string expected = WithLineEnds(text, doctest::kSystemLineEnd);
    const std::string paths[] = {dir / "a.csv", dir / "b.html", dir / "c.txt"};
    ASSERT_TRUE(documents::SaveDocument(paths[0], text));
    ASSERT_TRUE(documents::SaveOwnerOnly(paths[1], text));
    ASSERT_EQ("", documents::SaveHandover(paths[2], text));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const auto bytes = testsupport::ReadBytes(path);
        EXPECT_EQ(expected, std::string(bytes.begin(), bytes.end()));
    }
}

}  // namespace
