// The job's cursor on its own: for every kind of job, the slices it hands out are the
// job's frame plan, with the bytes of the image, the map text or the voice file and its
// trailer, and nothing for the entries a job leaves out; those bytes are read once, when
// the job opens, and a file that cannot give them all refuses the job.

#include "download/job_cursor.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "download/frame_plan.h"
#include "faulty_job_file.h"
#include "model/factory_defaults.h"
#include "platform/system/file.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

using namespace model;
using namespace download;

namespace {

using testsupport::ReadBytes;

// Where the last parameter of the groups ends, from their frame plan.
size_t ParamEnd(const GroupSet& groups) {
    size_t end = 0;
    for (const PlannedFrame& f : PlanFrames(groups & AllParameterGroups())) {
        end = std::max<size_t>(end, f.address + f.length);
    }
    return end;
}

using FaultyFile = testing_run::FaultyJobFile;

class JobCursorTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(ImageStatus::Ok, CreateImageIfMissing(imagePath)); }
    void WriteVoice(size_t length) {
        std::ofstream out(testsupport::PathOfUtf8(voicePath), std::ios::binary);
        for (size_t i = 0; i < length; ++i) out.put(static_cast<char>(i * 13 + 5));
    }

    testsupport::TempDir dir{"cursor"};
    std::string imagePath = dir / "PanelCfgV20.pel";
    std::string voicePath = dir / "PanelAlarmAudio.wav";
};

TEST_F(JobCursorTest, SlicesAreTheFramePlanOfTheJobWithTheSourcesBytes) {
    struct Case {
        const char* name;
        Job job;
        std::vector<int> items;   // what SelectedItems writes
        std::vector<int> groups;  // what the job is, as the observer hears of it
        size_t voiceLength = 0;
    };
    std::vector<int> all;
    for (int g = 0; g < kParamGroupCount; ++g) all.push_back(g);
    const Case cases[] = {
        {"names", Job::Names, {}, {4, 6}},
        {"all parameters", Job::AllParameters, {0, 3}, all},
        {"items with gaps",
         Job::SelectedItems,
         {2, 7, 13, kParamGroupCount - 1},
         {2, 7, 13, kParamGroupCount - 1}},
        {"items leave the file jobs out", Job::SelectedItems, {kBootGroup, kVoiceGroup}, {}},
        {"map text", Job::BootFile, {1}, {kBootGroup}},
        {"empty voice file", Job::VoiceFile, {}, {kVoiceGroup}, 0},
        {"voice file", Job::VoiceFile, {}, {kVoiceGroup}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteVoice(c.voiceLength);
        // Read before the cursor holds the files: on Windows nobody else may read them then.
        const std::vector<uint8_t> image = ReadBytes(imagePath), voice = ReadBytes(voicePath);
        JobCursor cursor;
        cursor.Mark(c.job, GroupSetOf(c.items));
        ASSERT_EQ("", cursor.Open(imagePath, voicePath));
        EXPECT_EQ(GroupSetOf(c.groups), cursor.Groups());
        EXPECT_EQ(c.job == Job::VoiceFile ? c.voiceLength : 0u, cursor.VoiceLength());
        // What an observer is handed: the image as far as the job's parameters reach.
        const size_t end = ParamEnd(GroupSetOf(c.groups));
        EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + static_cast<long>(end)),
                  std::vector<uint8_t>(cursor.ImageBytes().begin(), cursor.ImageBytes().end()));
        EXPECT_EQ(c.job == Job::VoiceFile ? voice : std::vector<uint8_t>(),
                  std::vector<uint8_t>(cursor.VoiceBytes().begin(), cursor.VoiceBytes().end()));

        const auto plan = PlanFrames(GroupSetOf(c.groups), static_cast<uint32_t>(c.voiceLength));
        uint64_t planned = 0;
        for (const PlannedFrame& f : plan) planned += f.length;
        EXPECT_EQ(planned, cursor.TotalBytes());

        std::array<uint8_t, panel_link::kMaxFrameData> data;
        for (size_t i = 0; i < plan.size(); ++i) {
            const std::optional<Slice> slice = cursor.Next(data);
            ASSERT_TRUE(slice) << "frame " << i;
            EXPECT_EQ(plan[i].group, slice->group) << i;
            EXPECT_EQ(plan[i].address, slice->address) << i;
            ASSERT_EQ(plan[i].length, slice->count) << i;
            EXPECT_EQ(FrameData(plan[i], image, voice),
                      std::vector<uint8_t>(data.begin(), data.begin() + slice->count))
                << i;
        }
        EXPECT_FALSE(cursor.Next(data)) << "the job is through";
        EXPECT_FALSE(cursor.Next(data)) << "and stays through";
        EXPECT_EQ(cursor.TotalBytes(), cursor.TakenBytes());
        cursor.Close();
    }
}

TEST_F(JobCursorTest, EachSliceSaysHowMuchOfItsEntryHasGone) {
    JobCursor cursor;
    cursor.Mark(Job::BootFile, {});
    ASSERT_EQ("", cursor.Open(imagePath, voicePath));
    const uint64_t total = cursor.TotalBytes();
    std::array<uint8_t, panel_link::kMaxFrameData> data;
    uint64_t taken = 0;
    while (const std::optional<Slice> slice = cursor.Next(data)) {
        taken += slice->count;
        EXPECT_EQ(0, slice->entry);
        EXPECT_EQ(static_cast<int>(taken * 100 / total), slice->percent);
        EXPECT_EQ(taken, cursor.TakenBytes());
    }
    EXPECT_EQ(total, taken);
}

TEST_F(JobCursorTest, RewindForgetsTheSizesOfTheLastJob) {
    JobCursor cursor;
    cursor.Mark(Job::AllParameters, {});
    ASSERT_EQ("", cursor.Open(imagePath, voicePath));
    ASSERT_GT(cursor.TotalBytes(), 0u);
    cursor.Close();
    cursor.Rewind();
    EXPECT_EQ(0u, cursor.TotalBytes());
    EXPECT_EQ(0u, cursor.TakenBytes());
}

// A file that cannot give every byte the job sends refuses it: nothing is sized, nothing
// is handed out and the file is let go, whatever part of it could be read.
TEST_F(JobCursorTest, AJobWhoseBytesCannotAllBeReadIsRefusedWithNothingToSend) {
    const size_t allEnd = ParamEnd(AllParameterGroups());
    const int names[] = {4, 6};
    const size_t namesEnd = ParamEnd(GroupSetOf(names));
    ASSERT_LT(namesEnd, allEnd) << "the names end before the last parameter";
    struct Case {
        const char* name;
        Job job;
        size_t imageLength;  // the image cut to this length
        bool failReads;
        std::string refusal;  // "" when the job opens
    };
    const std::string readFailed = ImageStatusMessage(ImageStatus::IoFailed);
    const Case cases[] = {
        {"read fails: all parameters", Job::AllParameters, allEnd, true, readFailed},
        {"read fails: names", Job::Names, allEnd, true, readFailed},
        {"read fails: voice file", Job::VoiceFile, allEnd, true, readFailed},
        {"empty image", Job::AllParameters, 0, false, CutShortImageMessage(0, allEnd)},
        {"100-byte image", Job::AllParameters, 100, false, CutShortImageMessage(100, allEnd)},
        {"a byte short", Job::AllParameters, allEnd - 1, false,
         CutShortImageMessage(allEnd - 1, allEnd)},
        {"names: a byte short", Job::Names, namesEnd - 1, false,
         CutShortImageMessage(namesEnd - 1, namesEnd)},
        {"just long enough", Job::AllParameters, allEnd, false, ""},
        {"names need only theirs", Job::Names, namesEnd, false, ""},
        {"the voice job needs no image", Job::VoiceFile, 0, false, ""},
        {"nor does the map text", Job::BootFile, 0, true, ""},
    };
    WriteVoice(300);
    const std::vector<uint8_t> full = ReadBytes(imagePath);
    ASSERT_GE(full.size(), allEnd);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteBytes(
            imagePath,
            std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(c.imageLength)));
        FaultyFile file;
        file.failReads = c.failReads;
        JobCursor cursor;
        cursor.SetFile(&file);
        cursor.Mark(c.job, {});
        EXPECT_EQ(c.refusal, cursor.Open(imagePath, voicePath));
        std::array<uint8_t, panel_link::kMaxFrameData> data;
        if (c.refusal.empty()) {
            EXPECT_TRUE(cursor.Next(data));
        } else {
            EXPECT_EQ(0u, cursor.TotalBytes());
            EXPECT_TRUE(cursor.ImageBytes().empty());
            EXPECT_TRUE(cursor.VoiceBytes().empty());
            EXPECT_FALSE(cursor.Next(data)) << "nothing to send";
            EXPECT_EQ(file.opens, file.closes) << "the file is let go at once";
        }
        cursor.Close();
        EXPECT_EQ(file.opens, file.closes);
    }
}

// A folder at the image's or the voice file's name is no file to send from: the job is
// refused at once, saying why, where a missing file needs no reason.
TEST_F(JobCursorTest, ASourceThatIsNoFileIsRefusedWithItsReason) {
    const std::string notAFile = platform::FileProblemReason(platform::FileProblem::NotRegular);
    ASSERT_FALSE(notAFile.empty());
    struct Case {
        const char* name;
        Job job;
        std::string path;
    };
    const Case cases[] = {
        {"image", Job::AllParameters, imagePath},
        {"voice file", Job::VoiceFile, voicePath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(testsupport::PathOfUtf8(c.path));
        std::filesystem::create_directory(testsupport::PathOfUtf8(c.path));
        JobCursor cursor;
        cursor.Mark(c.job, {});
        const std::string refusal = cursor.Open(imagePath, voicePath);
        EXPECT_NE(std::string::npos, refusal.find(notAFile)) << refusal;
        std::filesystem::remove(testsupport::PathOfUtf8(c.path));
        JobCursor missing;
        missing.Mark(c.job, {});
        const std::string said = missing.Open(imagePath, voicePath);
        EXPECT_FALSE(said.empty());
        EXPECT_EQ(std::string::npos, said.find("（")) << "a missing file has no reason: " << said;
        ASSERT_EQ(ImageStatus::Ok, CreateImageIfMissing(imagePath));
    }
}

// The bytes are read at the job's start, in one read: what the file holds later does not
// reach the frames.
TEST_F(JobCursorTest, TheJobsBytesAreReadOnceBeforeTheFirstSlice) {
    for (Job job : {Job::AllParameters, Job::VoiceFile}) {
        SCOPED_TRACE(job == Job::VoiceFile ? "voice file" : "image");
        WriteVoice(700);
        const std::vector<uint8_t> image = ReadBytes(imagePath), voice = ReadBytes(voicePath);
        FaultyFile file;
        JobCursor cursor;
        cursor.SetFile(&file);
        cursor.Mark(job, {});
        ASSERT_EQ("", cursor.Open(imagePath, voicePath));
        EXPECT_EQ(1, file.reads);
        file.failReads = true;  // any later read would now fail
        const GroupSet groups = cursor.Groups();
        std::array<uint8_t, panel_link::kMaxFrameData> data;
        for (const PlannedFrame& f : PlanFrames(groups, cursor.VoiceLength())) {
            const std::optional<Slice> slice = cursor.Next(data);
            ASSERT_TRUE(slice);
            EXPECT_EQ(FrameData(f, image, voice),
                      std::vector<uint8_t>(data.begin(), data.begin() + slice->count))
                << f.address;
        }
        EXPECT_FALSE(cursor.Next(data));
        EXPECT_EQ(1, file.reads);
        cursor.Close();
    }
}

}  // namespace
