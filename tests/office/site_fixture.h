#pragma once
// Sites made for the office tests: a folder with a factory image, and a panel record of a
// write into a panel, as much of it accepted as the test asks.

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "download/frame_plan.h"
#include "download/panel_record.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "platform/system/folders.h"

namespace officetest {

inline std::string ImageOf(const std::string& site) {
    return platform::folders::Join(site, model::kImageFileName);
}
inline std::string RecordOf(const std::string& site) {
    return download::PanelRecord::PathBeside(ImageOf(site));
}

inline std::vector<uint8_t> ReadImage(const std::string& site) {
    model::ConfigImage image;
    EXPECT_TRUE(image.OpenRead(ImageOf(site)));
    std::vector<uint8_t> bytes(static_cast<size_t>(image.Length()));
    image.ReadAt(0, bytes.data(), bytes.size());
    image.Close();
    return bytes;
}

inline void MakeSite(const std::string& site) {
    ASSERT_TRUE(platform::folders::CreateDirectories(site));
    ASSERT_EQ(model::CreateImageIfMissing(ImageOf(site)), model::ImageStatus::Ok);
}

// The frames of a changed-only write of all parameters: what the overview counts.
inline std::vector<download::PlannedFrame> AllFrames() {
    return download::PlanFrames(download::AllParameterGroups());
}

// A write of all parameters into panel recorded in site's record, the first accepted
// frames of it taken by the panel, ended as outcome.
inline void RecordWrite(const std::string& site, const std::string& panel, size_t accepted,
                        download::WriteOutcome outcome, int64_t startMs = 1765000000000) {
    const std::vector<uint8_t> image = ReadImage(site);
    download::PanelRecord record;
    ASSERT_TRUE(record.OpenForPanel(RecordOf(site), panel));
    download::WriteEntry entry;
    entry.startMs = startMs;
    entry.groups = download::AllParameterGroups();
    entry.link = panel;
    record.BeginWrite(entry);
    const auto plan = AllFrames();
    for (size_t i = 0; i < accepted && i < plan.size(); ++i) {
        const auto data = download::FrameData(plan[i], image, {});
        record.Accepted(plan[i].address, data, startMs + 10);
    }
    record.EndWrite(outcome, startMs + 1000);
    record.Close();
}

// Changes the image's bytes of the plan's first frame, so that one frame differs.
inline void ChangeFirstFrame(const std::string& site) {
    const uint32_t address = AllFrames().front().address;
    const uint8_t byte = ReadImage(site).at(address) ^ 0x01;
    model::ConfigImage image;
    ASSERT_TRUE(image.OpenWrite(ImageOf(site)));
    ASSERT_TRUE(image.WriteAt(address, &byte, 1));
    ASSERT_TRUE(image.Close());
}

}  // namespace officetest
