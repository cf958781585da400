// Reading a panel name back into the settings of a line: what a site's record tells a
// window (or a batch of writes) about how to reach the panel again.

#include "download/site_panel.h"

#include <gtest/gtest.h>
#include <string>

#include "download/download_run.h"
#include "download/panel_record.h"
#include "download/record_keeper.h"
#include "link/download_frame.h"
#include "link/panel_name.h"
#include "support/temp_dir.h"

using namespace download;

namespace {

struct NameCase {
    const char* name;
    const char* text;
    PanelLine line;
    const char* address;
    uint16_t port;
    const char* device;
};

class ParsePanelNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ParsePanelNameTest, GivesTheLineOrNothing) {
    const NameCase& c = GetParam();
    const SitePanel panel = ParsePanelName(c.text);
    EXPECT_EQ(panel.line, c.line);
    EXPECT_EQ(panel.Known(), c.line != PanelLine::None);
    EXPECT_EQ(panel.address, c.address);
    EXPECT_EQ(panel.destinationPort, c.port);
    EXPECT_EQ(panel.device, c.device);
    // A name alone never says which port of the PC wrote it.
    EXPECT_EQ(panel.sourcePort, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ParsePanelNameTest,
    ::testing::Values(
        NameCase{"Udp", "udp 10.0.0.190:4017", PanelLine::Udp, "10.0.0.190", 4017, ""},
        NameCase{"UdpZerosDropped", "udp 010.000.000.190:4017", PanelLine::Udp, "10.0.0.190",
                 4017, ""},
        NameCase{"UdpPortZero", "udp 192.168.1.5:0", PanelLine::Udp,
                 "192.168.1.5", 0, ""},
        NameCase{"UdpTopPort", "udp 192.168.1.5:65534", PanelLine::Udp, "192.168.1.5", 65534,
                 ""},
        NameCase{"Serial", "serial /dev/ttyUSB0", PanelLine::Serial, "", 0, "/dev/ttyUSB0"},
        NameCase{"SerialWindows", "serial COM3", PanelLine::Serial, "", 0, "COM3"},
        NameCase{"Empty", "", PanelLine::None, "", 0, ""},
        NameCase{"SerialWithoutDevice", "serial ", PanelLine::None, "", 0, ""},
        NameCase{"UdpWithoutPort", "udp 10.0.0.190", PanelLine::None, "", 0, ""},
        NameCase{"UdpPortNotANumber", "udp 10.0.0.190:x", PanelLine::None, "", 0, ""},
        NameCase{"UdpPortTooLarge", "udp 10.0.0.190:65535", PanelLine::None, "", 0, ""},
        NameCase{"UdpBadAddress", "udp 10.0.0.256:4017", PanelLine::None, "", 0, ""},
        NameCase{"UdpHostName", "udp panel.local:4017", PanelLine::None, "", 0, ""},
        NameCase{"OtherLine", "tcp 10.0.0.190:4017", PanelLine::None, "", 0, ""},
        NameCase{"NoSpace", "udp10.0.0.190:4017", PanelLine::None, "", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// What a line names is read back as that line: the names are spelled in one place and
// read in another, and a write's record must lead the window back to the same panel.
TEST(PanelNameTest, WhatALineNamesReadsBackAsThatLine) {
    const SitePanel udp = ParsePanelName(panel_link::UdpPanelName("010.0.0.190", 4017));
    EXPECT_EQ(udp.line, PanelLine::Udp);
    EXPECT_EQ(udp.address, "10.0.0.190");
    EXPECT_EQ(udp.destinationPort, 4017);
    EXPECT_EQ(panel_link::UdpPanelName("10.0.0.190", 4017), "udp 10.0.0.190:4017");
    for (const char* device : {"/dev/ttyUSB0", "COM3", "/dev/serial/by-id/usb-转换器"}) {
        const SitePanel serial = ParsePanelName(panel_link::SerialPanelName(device));
        EXPECT_EQ(serial.line, PanelLine::Serial) << device;
        EXPECT_EQ(serial.device, device);
    }
}

class SitePanelOfTest : public ::testing::Test {
  protected:
    std::string Path() const { return dir_ / "PanelCfgV20.panel"; }
    void Write(const std::string& panel, uint16_t sourcePort) {
        PanelRecord r;
        ASSERT_TRUE(r.OpenForPanel(Path(), panel));
        WriteEntry e;
        e.link = panel;
        e.sourcePort = sourcePort;
        r.BeginWrite(e);
        r.EndWrite(WriteOutcome::Done, 1);
        r.Close();
    }
    SitePanel Read() const {
        PanelRecord r;
        EXPECT_TRUE(r.Load(Path()));
        return SitePanelOf(r);
    }
    testsupport::TempDir dir_{"panelcfg_site_panel"};
};

// The source port comes from the latest write that kept one, read back from the disk.
TEST_F(SitePanelOfTest, TakesTheSourcePortOfTheLatestWriteThatKeptOne) {
    Write("udp 10.0.0.190:4017", 5000);
    Write("udp 10.0.0.190:4017", 0);  // an entry of an older program
    SitePanel panel = Read();
    EXPECT_EQ(panel.line, PanelLine::Udp);
    EXPECT_EQ(panel.address, "10.0.0.190");
    EXPECT_EQ(panel.destinationPort, 4017);
    EXPECT_EQ(panel.sourcePort, 5000);
    Write("udp 10.0.0.190:4017", 5001);
    EXPECT_EQ(Read().sourcePort, 5001);
}

TEST_F(SitePanelOfTest, ASerialPanelOrNoPanelHasNoSourcePort) {
    EXPECT_FALSE(SitePanelOf(PanelRecord()).Known());
    Write("serial /dev/ttyUSB0", 0);
    const SitePanel panel = Read();
    EXPECT_EQ(panel.line, PanelLine::Serial);
    EXPECT_EQ(panel.device, "/dev/ttyUSB0");
    EXPECT_EQ(panel.sourcePort, 0);
}

// The keeper keeps the PC's port with a write over UDP only: over a serial line the port
// set for UDP says nothing of how the panel was reached.
TEST_F(SitePanelOfTest, TheKeeperKeepsTheSourcePortOfAWriteOverUdp) {
    const std::pair<const char*, uint16_t> cases[] = {{"udp 10.0.0.190:4017", 4018},
                                                      {"serial /dev/ttyUSB0", 0}};
    for (const auto& [panel, expected] : cases) {
        RecordKeeper keeper([] { return int64_t{5}; });
        keeper.imagePath = dir_ / "PanelCfgV20.pel";
        keeper.sourcePort = 4018;
        RunStart start;
        start.groups.set(6);
        start.panel = panel_link::PanelId::Parse(panel);
        keeper.RunStarted(start);
        // The record becomes the site's when the panel first accepts a frame.
        const std::vector<uint8_t> data(16, 0x41);
        keeper.FrameAccepted(FrameSlice{15000, data, 6, 0});
        keeper.RunEnded(RunOutcome::Done);
        PanelRecord r;
        ASSERT_TRUE(r.Load(Path()));
        ASSERT_FALSE(r.Writes().empty());
        EXPECT_EQ(r.Writes().back().sourcePort, expected) << panel;
        EXPECT_EQ(SitePanelOf(r).sourcePort, expected) << panel;
    }
}

}  // namespace
