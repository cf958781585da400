// The JSON lines of a write's progress and end: what the command line prints is what the
// batch reads back, and whatever else shares the pipe is passed over.

#include "office/write_events.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>

using namespace office;
using download::RunOutcome;

namespace {

// Sends progress and end events through JsonLine and ParseWriteEvent and checks that their fields
// come back unchanged. A round trip builds an event, writes it as a single line, parses that line
// into an optional variant and picks the expected alternative before comparing fields. The raw
// text is checked too where the exact spelling matters: null for an unknown time left, and the
// word for an outcome. The last test feeds lines the parser must turn down, from plain text to
// events with one broken field.
TEST(WriteEventsTest, ProgressReadsBackAsItWasWritten) {
    WriteProgressEvent known;
    known.bytes = 512;
    known.bytesTotal = 2048;
    known.frames = 4;
    known.framesTotal = 16;
    known.elapsedMs = 800;
    known.leftMs = 2400;
    WriteProgressEvent early = known;
    early.leftMs.reset();  // the pace is not known yet
    for (const WriteProgressEvent& e : {known, early}) {
        const std::string line = JsonLine(e);
        // The reader takes one event per line, so a newline inside the text would cut the event in
        // two.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        const auto back = ParseWriteEvent(line);
        ASSERT_TRUE(back) << line;
        // get_if yields null when the line was read as the other kind of event; the assertion
        // below stops the test before p is used.
        const auto* p = std::get_if<WriteProgressEvent>(&*back);
        ASSERT_NE(p, nullptr) << line;
        EXPECT_EQ(p->bytes, e.bytes);
        EXPECT_EQ(p->bytesTotal, e.bytesTotal);
        EXPECT_EQ(p->frames, e.frames);
        EXPECT_EQ(p->framesTotal, e.framesTotal);
        EXPECT_EQ(p->elapsedMs, e.elapsedMs);
        // Both sides are optional, so for the early event this compares empty with empty: null
        // must not come back as 0.
        EXPECT_EQ(p->leftMs, e.leftMs);
    }
    // The key stays in the line with a null value; it is not left out.
    EXPECT_NE(JsonLine(early).find("\"left_ms\":null"), std::string::npos);
}

TEST(WriteEventsTest, EveryEndReadsBackWithItsWordsAndReason) {
    struct Case {
        RunOutcome outcome;
        const char* word;
        const char* message;
        const char* reason;  // nullptr: none
    };
    const Case cases[] = {
        {RunOutcome::Done, "done", "写完成!", nullptr},
        // A sentence over two lines, with quotes and a backslash in a device's name.
        {RunOutcome::Failed, "failed", "通讯失败!",
         "串口被占用或不存在！\n\"COM3\" \\\\.\\COM3 \t"},
        {RunOutcome::Stopped, "stopped", "", nullptr},
        {RunOutcome::NotStarted, "not-started", "", "上次写入已经完成"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        WriteEndEvent e;
        e.outcome = c.outcome;
        e.framesSent = 3;
        e.framesHeld = 13;
        // True for the Done case alone, so both values of the flag make the trip.
        e.check = c.outcome == RunOutcome::Done;
        e.bytes = 100;
        e.bytesTotal = 200;
        e.elapsedMs = 3100;
        e.message = c.message;
        // Without a reason the field stays unset; building a string from a null pointer would be
        // undefined behaviour.
        if (c.reason) e.reason = c.reason;
        const std::string line = JsonLine(e);
        EXPECT_EQ(line.find('\n'), std::string::npos) << "one line, whatever the texts hold";
        // The word is looked up in the raw text because a round trip alone would also pass if
        // writer and reader agreed on a wrong word.
        EXPECT_NE(line.find(std::string("\"outcome\":\"") + c.word + "\""), std::string::npos);
        const auto back = ParseWriteEvent(line);
        ASSERT_TRUE(back) << line;
        const auto* end = std::get_if<WriteEndEvent>(&*back);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->outcome, c.outcome);
        EXPECT_EQ(end->framesSent, 3u);
        EXPECT_EQ(end->framesHeld, 13u);
        EXPECT_EQ(end->check, e.check);
        EXPECT_EQ(end->bytes, 100u);
        EXPECT_EQ(end->bytesTotal, 200u);
        EXPECT_EQ(end->elapsedMs, 3100);
        EXPECT_EQ(end->message, c.message);
        // Compares optionals, so a missing reason must come back missing and not as an empty text.
        EXPECT_EQ(end->reason, e.reason);
    }
}

TEST(WriteEventsTest, WhatIsNoEventIsPassedOver) {
    const char* lines[] = {
        "",
        "写完成!",
        "03.1-->45",
        "Writing all parameters over UDP to 127.0.0.1 port 4017",
        "{}",
        "{\"event\":\"hello\"}",
        "{\"event\":\"progress\",\"bytes\":1}",  // figures missing
        "{\"event\":\"progress\",\"bytes\":-1,\"bytes_total\":2,\"frames\":0,"
        "\"frames_total\":1,\"elapsed_ms\":0,\"left_ms\":null}",
        "{\"event\":\"progress\",\"bytes\":1,\"bytes_total\":2,\"frames\":0,"
        "\"frames_total\":1,\"elapsed_ms\":0,\"left_ms\":null",  // cut off
        "{\"event\":\"progress\",\"bytes\":1,\"bytes_total\":2,\"frames\":0,"
        "\"frames_total\":1,\"elapsed_ms\":0,\"left_ms\":null} and more",
        "{\"event\":\"end\",\"outcome\":\"perhaps\",\"frames_sent\":0,\"frames_held\":0,"
        "\"check\":false,\"bytes\":0,\"bytes_total\":0,\"elapsed_ms\":0,\"message\":\"\","
        "\"reason\":null}",
        "{\"event\":\"end\",\"outcome\":\"done\",\"frames_sent\":0,\"frames_held\":0,"
        "\"check\":maybe,\"bytes\":0,\"bytes_total\":0,\"elapsed_ms\":0,\"message\":\"\","
        "\"reason\":null}",
    };
    for (const char* line : lines) EXPECT_FALSE(ParseWriteEvent(line)) << line;
}

}  // namespace
