// The job's cursor on its own: for every kind of job, the slices it hands out are the
// job's frame plan, with the bytes of the image, the map text or the voice file and its
// trailer, and nothing for the entries a job leaves out.

#include "download/job_cursor.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "download/frame_plan.h"
#include "model/factory_defaults.h"
#include "support/temp_dir.h"

using namespace model;
using namespace download;

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(testsupport::PathOfUtf8(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class JobCursorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(ImageStatus::Ok, CreateImageIfMissing(imagePath));
        // A short image: the last entries of the map lie past its end and read erased.
        std::filesystem::resize_file(testsupport::PathOfUtf8(imagePath), 6545);
    }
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
        std::vector<int> items;  // what SelectedItems writes
        std::vector<int> groups;  // what the job is, as the observer hears of it
        size_t voiceLength = 0;
    };
    std::vector<int> all;
    for (int g = 0; g < kParamGroupCount; ++g) all.push_back(g);
    const Case cases[] = {
        {"names", Job::Names, {}, {4, 6}},
        {"all parameters", Job::AllParameters, {0, 3}, all},
        {"items with gaps", Job::SelectedItems, {2, 7, 13, kParamGroupCount - 1},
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
        ASSERT_EQ(nullptr, cursor.Open(imagePath, voicePath));
        EXPECT_EQ(GroupSetOf(c.groups), cursor.Groups());
        EXPECT_EQ(c.job == Job::VoiceFile ? c.voiceLength : 0u, cursor.VoiceLength());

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
    ASSERT_EQ(nullptr, cursor.Open(imagePath, voicePath));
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
    ASSERT_EQ(nullptr, cursor.Open(imagePath, voicePath));
    ASSERT_GT(cursor.TotalBytes(), 0u);
    cursor.Close();
    cursor.Rewind();
    EXPECT_EQ(0u, cursor.TotalBytes());
    EXPECT_EQ(0u, cursor.TakenBytes());
}

}  // namespace
