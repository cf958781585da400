// The main window against the simulated panel: the radio buttons choose the transport of
// each write, the UDP link can be moved to another panel, and the jobs that need no image
// work when start-up could not make one.

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "download/e2e_fixture.h"
#include "link/scoped_env.h"
#include "model/param_map.h"
#include "platform/system/file.h"
#include "support/job_counts.h"

using namespace model;
using namespace panel_link;
using namespace download;

namespace {

using namespace app::mainwin;

namespace fs = std::filesystem;
using e2e::kDoneBox;

// Runs the main window's write jobs against simulated panels and tells the transport of each write
// from two signs: the frames each simulator stored, and the last message box. TransportChoiceTest
// switches between a UDP link and a serial port, with a second simulator for moving the link.
// NoImageTest spoils the working folder before the window opens, then checks which jobs still
// write. Simulators and environment are set up before OpenWindow, and an answer to an expected
// question is queued before the job that asks it.
constexpr const char* kNoPortBox = "串口被占用或不存在！如果中心监控软件在运行，请退出中心软件程序";
constexpr const char* kNoImageBox = "配置文件不存在!重新启动该软件";
// These controls must be enabled exactly when IP is the chosen transport; ChosenTransportEnabled
// walks this list and expects the COM port box to be the opposite.
constexpr int kUdpFields[] = {kDeviceIpEdit, kDestinationPortEdit, kSourcePortEdit,
                              kStartUdpButton};
// The boot job: the map text with its zero.
const uint64_t kBootFrames = testsupport::BootFrames();

class TransportChoiceTest : public e2e::MainWindowE2e {
  protected:
    // A panel of its own on another UDP port.
    uint16_t StartSecondPanel() {
        second = std::make_unique<panelsim::PanelSimServer>();
        AlsoWatch(*second);
        std::string error;
        const uint16_t port = second->StartUdp("127.0.0.1", 0, &error);
        EXPECT_NE(port, 0) << error;
        return port;
    }
    void TearDown() override {
        MainWindowE2e::TearDown();
        if (second) second->Stop();
    }
    ::testing::AssertionResult ChosenTransportEnabled(bool ip) const {
        for (int id : kUdpFields) {
            if (dlg->IsWindowEnabled(id) != ip) return ::testing::AssertionFailure() << id;
        }
        if (dlg->IsWindowEnabled(kComPortBox) == ip)
            return ::testing::AssertionFailure() << kComPortBox;
        if (!dlg->IsWindowEnabled(kSerialRadio) || !dlg->IsWindowEnabled(kIpRadio)) {
            return ::testing::AssertionFailure() << "a radio button is disabled";
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<panelsim::PanelSimServer> second;
};

TEST_F(TransportChoiceTest, SerialRadioAfterUdpClosesTheLinkAndTheNextWriteUsesThePort) {
    ScopedEnv com1("PANEL_COM1", (fs::current_path() / "no-such-port").string());
    const uint16_t port = StartPanelUdp();
    OpenWindow();
    StartUdpLink(port);
    ASSERT_TRUE(RunJob(kWriteBootButton));
    ASSERT_EQ(kDoneBox, LastBox());
    EXPECT_EQ(kBootFrames, sim->GetCounters().stored);
    EXPECT_TRUE(ChosenTransportEnabled(true)) << "a completed UDP run unlocks the transport";
    EXPECT_TRUE(dlg->UdpState().udpStarted);

    ASSERT_TRUE(dlg->UserClick(kSerialRadio));
    EXPECT_FALSE(dlg->UdpState().udpStarted);
    EXPECT_TRUE(ChosenTransportEnabled(false));
    const uint64_t framesBefore = sim->GetCounters().frames;
    // The site was written over UDP, so COM1 is another panel; but COM1 is not there, and
    // that is said first: no question to answer before learning it.
    dlg->UserClick(kWriteBootButton);
    EXPECT_TRUE(backend->Questions().empty());
    EXPECT_FALSE(dlg->WriteInProgress());
    EXPECT_EQ(std::string(kNoPortBox) +
                  "\n串口设备不存在: " + (fs::current_path() / "no-such-port").string(),
              LastBox())
        << "the write went to COM1, not to the UDP panel";
    EXPECT_EQ(framesBefore, sim->GetCounters().frames);
    EXPECT_TRUE(ChosenTransportEnabled(false));
}

TEST_F(TransportChoiceTest, IpChosenButNotStartedAsksForTheStart) {
    OpenWindow();
    ASSERT_TRUE(dlg->UserClick(kIpRadio));
    // RunJob succeeds even though nothing is written; the refusal shows only in the message box.
    ASSERT_TRUE(RunJob(kWriteBootButton));
    EXPECT_EQ("请先按启动IP", LastBox());
    EXPECT_TRUE(ChosenTransportEnabled(true));
}

TEST_F(TransportChoiceTest, StartingAgainMovesTheLinkToAnotherPanel) {
    const uint16_t first = StartPanelUdp();
    const uint16_t other = StartSecondPanel();
    OpenWindow();
    StartUdpLink(first);
    ASSERT_TRUE(RunJob(kWriteBootButton));
    ASSERT_EQ(kDoneBox, LastBox());

    ASSERT_TRUE(dlg->UserType(kDestinationPortEdit, std::to_string(other)));
    // The link is still open at this point: a second click on start re-aims it, with no stop in
    // between.
    ASSERT_TRUE(dlg->UserClick(kStartUdpButton));
    ASSERT_TRUE(dlg->UdpState().udpStarted) << LastBox();
    backend->ExpectAnswer(true);  // into another panel than the record names
    ASSERT_TRUE(RunJob(kWriteBootButton));
    EXPECT_EQ(backend->Questions().size(), 1u);
    EXPECT_EQ(kDoneBox, LastBox());
    // Each simulator counts for itself. Had the link stayed where it was, the first would hold
    // twice kBootFrames and the second none.
    EXPECT_EQ(kBootFrames, sim->GetCounters().stored) << "the first panel got nothing more";
    EXPECT_EQ(kBootFrames, second->GetCounters().stored);

    // A start refused for its fields leaves no link aimed at the panel before.
    ASSERT_TRUE(dlg->UserType(kDestinationPortEdit, "99999"));
    // 99999 is above 65535, the highest UDP port. The click itself still succeeds, so the refusal
    // is read from the box and from udpStarted.
    ASSERT_TRUE(dlg->UserClick(kStartUdpButton));
    EXPECT_EQ("UDP目的端口号超限!", LastBox());
    EXPECT_FALSE(dlg->UdpState().udpStarted);
    ASSERT_TRUE(RunJob(kWriteBootButton));
    EXPECT_EQ("请先按启动IP", LastBox());
    EXPECT_EQ(kBootFrames, second->GetCounters().stored);
}

TEST_F(TransportChoiceTest, AfterAUdpWriteTheSerialRadioWritesOverThePort) {
    auto ptyPanel = std::make_unique<panelsim::PanelSimServer>();
    std::string error;
    const std::string pty = ptyPanel->StartPty(&error);
    if (pty.empty()) GTEST_SKIP() << "no pseudo-terminal can be made here: " << error;
    ScopedEnv com1("PANEL_COM1", pty);
    const uint16_t port = StartPanelUdp();
    OpenWindow(Clock::Real);

    StartUdpLink(port);
    ASSERT_TRUE(RunJob(kWriteBootButton));
    ASSERT_EQ(kDoneBox, LastBox());
    ASSERT_TRUE(dlg->UserClick(kSerialRadio));
    backend->ExpectAnswer(true);  // into another panel than the record names
    ASSERT_TRUE(RunJob(kWriteBootButton));
    EXPECT_EQ(kDoneBox, LastBox());
    // Each frame once: a resend that a loaded machine made is stored again.
    const auto distinct = [](const panelsim::Counters& c) { return c.stored - c.storedAgain; };
    EXPECT_EQ(kBootFrames, distinct(ptyPanel->GetCounters()));
    EXPECT_EQ(kBootFrames, distinct(sim->GetCounters())) << "nothing more went over UDP";
    ptyPanel->Stop();
}

// Start-up that cannot make the image: the message, a window set up as usual, and the
// boot and voice jobs writing while the jobs that read the image refuse.
struct NoImageCase {
    const char* what;
    void (*prepare)();
    bool needsNonRoot;
    // Why the image cannot be read, which the refusal adds where it is not plain absence.
    platform::FileProblem problem;
};

void PrintTo(const NoImageCase& c, std::ostream* os) { *os << c.what; }

void ImagePathIsADirectory() { fs::create_directory(kImageFileName); }
// Mode 0555 allows listing and entering the folder but not creating files in it.
void FolderIsReadOnly() { ::chmod(".", 0555); }

class NoImageTest : public e2e::MainWindowE2e, public ::testing::WithParamInterface<NoImageCase> {
  protected:
    void TearDown() override {
        ::chmod(".", 0755);  // so the folder can be removed
        MainWindowE2e::TearDown();
    }
};

TEST_P(NoImageTest, BootAndVoiceJobsStillWrite) {
    const NoImageCase& c = GetParam();
    if (c.needsNonRoot && ::geteuid() == 0) {
        GTEST_SKIP() << "running as root: a read-only folder does not stop the image being "
                        "created";
    }
    const e2e::Bytes voice(300, 0x5A);
    e2e::WriteFileBytes(kVoiceFileName, voice);
    c.prepare();
    const uint16_t port = StartPanelUdp();
    OpenWindow();
    ASSERT_EQ((std::vector<std::string>{"创建文件失败!"}), Boxes());
    EXPECT_EQ("COM1", dlg->GetWindowText(kComPortBox));
    EXPECT_TRUE(dlg->GetCheck(kSerialRadio));
    EXPECT_EQ("4017", dlg->GetWindowText(kDestinationPortEdit));

    StartUdpLink(port);
    ASSERT_TRUE(RunJob(kWriteBootButton));
    EXPECT_EQ(kDoneBox, LastBox());
    ASSERT_TRUE(RunJob(kWriteVoiceButton));
    EXPECT_EQ(kDoneBox, LastBox());
    ASSERT_TRUE(RunJob(kWriteAllButton));
    EXPECT_EQ(platform::WithFileReason(kNoImageBox, c.problem), LastBox());

    const e2e::Bytes memory = sim->Memory();
    const e2e::Bytes mapText(ParamMap, ParamMap + kParamMapLength + 1);
    e2e::Bytes voiceWritten = voice;
    voiceWritten.resize(voice.size() + kVoiceTrailer, 0);
    EXPECT_TRUE(e2e::MemoryHolds(memory, {{0, mapText}, {kVoiceAddress, voiceWritten}}));
}

INSTANTIATE_TEST_SUITE_P(Folders, NoImageTest,
                         ::testing::Values(NoImageCase{"ImagePathIsADirectory",
                                                       ImagePathIsADirectory, false,
                                                       platform::FileProblem::NotRegular},
                                           NoImageCase{"ReadOnlyFolder", FolderIsReadOnly, true,
                                                       platform::FileProblem::NotFound}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
