// The trace file in a folder others may write, and on a full disk: it is appended to
// only as a regular file of the user's own at its name (never through a link, however
// made), never blocks on a FIFO, and a trace that could not be written ends with a line
// saying so, never with a torn line.

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "link/trace_transport.h"
#include "platform/system/file.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "platform/system/wall_clock.h"

using namespace panel_link;

namespace {

constexpr int64_t kNoon = 1717243200000;  // a fixed wall clock

std::string Text(const std::string& path) {
    const auto bytes = testsupport::ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Many notes, each its own line, as a long run would leave.
void WriteNotes(TraceFile& trace, int count) {
    for (int i = 0; i < count; ++i) trace.Note("frame " + std::to_string(i) + std::string(60, '.'));
}

TEST(TraceFileTest, ALinkOrWhatIsNoRegularFileAtItsNameIsRefusedAtOnce) {
    testsupport::TempDir dir("trace_file");
    const std::string target = dir / "target";
    testsupport::WriteBytes(target, {'k'});
    ::alarm(30);  // an open that blocked on the FIFO would fail here, not hang
    struct Case {
        const char* what;
        int (*make)(const char* name, const char* target);
        platform::FileProblem problem;
    };
    const Case cases[] = {
        {"the user's own link", [](const char* n, const char* t) { return ::symlink(t, n); },
         platform::FileProblem::Link},
        {"a dangling link",
         [](const char* n, const char*) { return ::symlink("/nonexistent/trace", n); },
         platform::FileProblem::Link},
        {"a FIFO", [](const char* n, const char*) { return ::mkfifo(n, 0666); },
         platform::FileProblem::NotRegular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = dir / (std::string("trace-") + std::to_string(&c - cases));
        ASSERT_EQ(c.make(name.c_str(), target.c_str()), 0);
        TraceFile trace([] { return kNoon; });
        EXPECT_FALSE(trace.Open(name));
        EXPECT_EQ(platform::LastFileProblem(), c.problem);
        EXPECT_EQ(Text(target), "k");
    }
    ::alarm(0);
}

TEST(TraceFileTest, AnotherUsersTraceIsNeverAppendedTo) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file another user owns";
    testsupport::TempDir dir("trace_file");
    const std::string name = dir / "trace.txt";
    testsupport::WriteBytes(name, {'o', '\n'});
    ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(name.c_str(), 0666), 0);
    TraceFile trace([] { return kNoon; });
    EXPECT_FALSE(trace.Open(name));
    EXPECT_EQ(platform::LastFileProblem(), platform::FileProblem::Foreign);
    EXPECT_EQ(Text(name), "o\n");
}

// 0 when the trace in dir ends with the note after whole lines of what a trace without
// limits holds; otherwise the check that failed.
int TraceEndsWithTheNote(const std::string& dir) {
    const std::string name = dir + "/trace.txt";
    {
        TraceFile trace([] { return kNoon; });
        if (!trace.Open(name)) return 1;
        WriteNotes(trace, 200);
        if (!trace.Incomplete()) return 2;
        trace.Note("after the failure");  // taken no more
    }
    const std::string text = Text(name);
    if (text.empty() || text.back() != '\n') return 3;
    const std::vector<std::string> lines = Lines(text);
    if (lines.back() != platform::LocalTimeText(kNoon, platform::TimeFormat::Millisecond) + " # " + kTraceIncomplete) return 4;
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string whole = platform::LocalTimeText(kNoon, platform::TimeFormat::Millisecond) + " # frame " + std::to_string(i) +
                                  std::string(60, '.');
        if (lines[i] != whole) return 5;
    }
    return 0;
}

TEST(TraceFileTest, ATraceThatCouldNotBeWrittenEndsWithANoteNotATornLine) {
    testsupport::TempDir dir("trace_file");
    // The limit cuts a line in the middle; the note then needs the room of the last ones.
    EXPECT_EQ(testsupport::ExitStatusUnderFileSizeLimit(
                  1000, [&] { return TraceEndsWithTheNote(testsupport::Utf8(dir.Path())); }),
              0);
}

TEST(TraceFileTest, OnAFullSmallDiskTheTraceEndsWithANoteNotATornLine) {
    testsupport::TempDir dir("trace_file");
    const int status = testsupport::ExitStatusOnFullDisk(testsupport::Utf8(dir.Path()), [](const std::string& d) {
        // A little room, freed from the filler, so that some lines fit.
        if (::truncate((d + "/filler").c_str(), 0) != 0) return 90;
        if (!testsupport::small_disk::Fill(d)) return 91;
        std::filesystem::resize_file(d + "/filler", std::filesystem::file_size(d + "/filler") - 6000);
        return TraceEndsWithTheNote(d);
    });
    if (status == testsupport::kNoSmallDisk) {
        GTEST_SKIP() << "needs a mount namespace to mount a small tmpfs in";
    }
    EXPECT_EQ(status, 0);
}

TEST(TraceFileTest, ATraceOfTheUsersOwnIsAppendedTo) {
    testsupport::TempDir dir("trace_file");
    const std::string name = dir / "trace.txt";
    testsupport::WriteBytes(name, {'o', '\n'});
    TraceFile trace([] { return kNoon; });
    ASSERT_TRUE(trace.Open(name));
    trace.Note("open");
    trace.Close();
    EXPECT_EQ(Text(name), "o\n" + platform::LocalTimeText(kNoon, platform::TimeFormat::Millisecond) + " # open\n");
}

}  // namespace
