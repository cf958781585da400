// The write jobs of the main window into the simulated panel over a pseudo-terminal that
// COM1 names. The first two are the real-time smoke of the serial line: the run's own
// timeouts on the real clock, kept to small jobs. The busy and the silent panel keep the
// window's injected clock, so their waits and their ten tries pass in no time.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/main_window_ids.h"
#include "e2e_fixture.h"
#include "link/serial_port.h"
#include "model/param_map.h"

using namespace model;
using namespace panel_link;

namespace e2e {
namespace {

class SerialE2e : public MainWindowE2e {
  protected:
    void OpenOnCom1(Clock clock = Clock::Real) {
        OpenWindow(clock);
        ASSERT_EQ(dlg->GetWindowText(kComPortBox), "COM1");
        ASSERT_TRUE(dlg->GetCheck(kSerialRadio));
    }
    // An empty voice file is the shortest run: two frames of 128 zero bytes.
    void RunEmptyVoiceFile(const panelsim::SimOptions& options) {
        StartPanelPty(options);
        WriteFileBytes(kVoiceFileName, {});
        OpenOnCom1(Clock::Injected);
        ASSERT_TRUE(RunJob(kWriteVoiceButton));
    }
};

TEST_F(SerialE2e, BootFileArrivesWholeAndTheWindowUnlocksTheTransportAsTheRadioAllows) {
    StartPanelPty();
    OpenOnCom1();

    ASSERT_TRUE(RunJob(kWriteBootButton));

    EXPECT_EQ(Boxes(), std::vector<std::string>{kDoneBox});
    const uint64_t frames = FramesFor({{"map text", 0, uint32_t(kParamMapLength + 1)}});
    EXPECT_EQ(sim->GetCounters().stored, frames);
    EXPECT_EQ(sim->GetCounters().frames, frames);
    EXPECT_TRUE(MemoryHolds(sim->Memory(), {{0, Bytes(ParamMap, ParamMap + kParamMapLength + 1)}}));
    // Completed over the serial port: the port box and the radios open up; the UDP fields
    // stay closed while "串口发送" is checked.
    EXPECT_TRUE(WorkControlsEnabled(true));
    EXPECT_TRUE(TransportUnlockedAsTheRadioAllows());
    EXPECT_TRUE(dlg->GetCheck(kSerialRadio));
}

TEST_F(SerialE2e, SelectedItemsCarryTheImageBytes) {
    WritePatternImage();
    StartPanelPty();
    OpenOnCom1();
    ASSERT_TRUE(dlg->UserClick(kPasswordsCheck));

    ASSERT_TRUE(RunJob(kWriteSelectedButton));

    EXPECT_EQ(LastBox(), kDoneBox);
    EXPECT_EQ(sim->GetCounters().stored, FramesFor(kGroupRanges[0]));
    EXPECT_TRUE(MemoryHolds(sim->Memory(), ImageOver(kGroupRanges[0])));
}

TEST_F(SerialE2e, BusyAnswersGetReplyFramesOnTheLineUntilTheFrameIsTaken) {
    panelsim::SimOptions busy;
    busy.busyAnswers = 2;
    ASSERT_NO_FATAL_FAILURE(RunEmptyVoiceFile(busy));

    EXPECT_EQ(LastBox(), kDoneBox);
    const panelsim::Counters counters = sim->GetCounters();
    EXPECT_EQ(counters.frames, 2u);
    EXPECT_EQ(counters.busy, 4u);
    EXPECT_EQ(counters.replyFrames, 4u);
    EXPECT_EQ(counters.bytesSkipped, 0u) << "every byte on the line belonged to a frame";
    EXPECT_TRUE(MemoryHolds(sim->Memory(), {{0x10000, Bytes(256, 0)}}));
}

TEST_F(SerialE2e, APanelThatFallsSilentFailsTheRunAndThePortIsClosedForTheNextOpener) {
    panelsim::SimOptions silent;
    silent.silentAfter = 1;
    ASSERT_NO_FATAL_FAILURE(RunEmptyVoiceFile(silent));

    EXPECT_EQ(Boxes(), std::vector<std::string>{kFailedBox});
    EXPECT_EQ(Status(), "通讯失败!");
    EXPECT_EQ(sim->GetCounters().frames, 1u + 10u);
    EXPECT_EQ(sim->GetCounters().ignored, 10u);
    EXPECT_TRUE(MemoryHolds(sim->Memory(), {{0x10000, Bytes(128, 0)}}));
    EXPECT_TRUE(WorkControlsEnabled(true));
    EXPECT_TRUE(TransportUnlockedAsTheRadioAllows());
    // The port is taken exclusively while open, so only a closed one opens again.
    SerialPort probe;
    EXPECT_TRUE(probe.Open(1, 9600));
}

}  // namespace
}  // namespace e2e
