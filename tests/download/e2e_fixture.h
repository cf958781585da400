#pragma once
// The main window on the headless backend, writing into the simulated panel hosted in
// this process behind a real loopback UDP socket or a real pseudo-terminal. Each test
// works in a fresh directory of its own, so tests can run in parallel.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window.h"
#include "app/main_window_ids.h"
#include "app/record_actions.h"
#include "download/download_group.h"
#include "download/download_run.h"
#include "link/scoped_env.h"
#include "link/udp_channel.h"
#include "model/config_image.h"
#include "model/param_map.h"
#include "panelsim/server.h"
#include "platform/headless/headless_backend.h"
#include "support/temp_dir.h"

using namespace model;
using namespace panel_link;
using namespace download;

namespace e2e {

using namespace app::mainwin;

using Bytes = std::vector<uint8_t>;

// Panel address and length of every entry of the parameter groups, written out here
// rather than taken from the tool's tables, so that a fault in those tables shows.
struct Range {
    const char* name;
    uint32_t address;
    uint32_t bytes;
};
inline const std::vector<Range> kWrittenGroupRanges[kParamGroupCount] = {
    {{"P-PWS", 4000, 6},
     {"P-PWP", 4010, 48},
     {"P-PWU", 4100, 384},
     {"P-AL8X", 4600, 6},
     {"RS232-SPEC", 6552, 1}},
    {{"PRN-ENABLE", 6536, 1},
     {"PRN-ALARM-EN", 6537, 1},
     {"PRN-TRL-EN", 6538, 1},
     {"PRN-OPT-EN", 6539, 1},
     {"PRN-TEST-TIME", 6540, 2}},
    {{"COMM-ADDR", 6534, 1}, {"PWU-DISARM-EN", 6542, 8}, {"BAT-TRL-EN", 6553, 1}},
    {{"ZDSB-ATTR", 6000, 128}},
    {{"ZDSB-NAME", 32768, 2048}},
    {{"ZONE-SORT", 35000, 1024}},
    {{"ZONE-NAME", 15000, 16384}},
    {{"ZONE-LD", 37000, 6144}, {"LD-ATTR", 44000, 3072}},
    {{"ALARM-TIME", 4700, 16}, {"EXIT-TIME", 4716, 16}, {"ENTER-TIME", 4732, 16}},
    {{"FOLLOW-ALARM", 4770, 8}, {"FOLLOW-OPT", 4780, 8}},
    {{"ZDSB-KEYPAD", 4900, 1024}},
    {{"IP-ADDR", 6510, 4},
     {"GATE-ADDR", 6514, 4},
     {"UDP-S-PORT", 6518, 2},
     {"UDP-D-PORT", 6520, 2}},
    {{"CENTER1-IP-ADDR", 6522, 4},
     {"CENTER2-IP-ADDR", 6526, 4},
     {"IP-MASK", 6530, 4},
     {"CENTER-IP-ADDR", 6522, 8},
     {"IP-CEN-SPEC", 6550, 2}},
    {{"TEL-NUM", 6200, 165}},
    {{"TEL-ARM-REPORT", 6502, 1},
     {"TEL-TEST-TIME", 6503, 2},
     {"TEL-ALARM-ID", 6505, 2},
     {"TEL-ALARM-ATTR", 6507, 1},
     {"TEL-ARM-ATTR", 6508, 1}},
    {{"TEL-RING-NUM", 6501, 1}},
};

// The groups' ranges: those written out above, then every entry a group has gained since
// they were written, as the group table and the map give it, so that a new parameter
// needs no line here.
inline std::array<std::vector<Range>, kParamGroupCount> AllGroupRanges() {
    std::array<std::vector<Range>, kParamGroupCount> all;
    for (int g = 0; g < kParamGroupCount; ++g) {
        all[g] = kWrittenGroupRanges[g];
        const DownloadGroup& group = kDownloadGroups[g];
        for (int e = 0; e < group.count; ++e) {
            const std::string_view name = group.names[e];
            const bool written = std::any_of(all[g].begin(), all[g].end(),
                                             [&](const Range& r) { return name == r.name; });
            model::ParamItem item;
            if (written || !model::LookupParam(name, item)) continue;
            all[g].push_back({group.names[e], item.address, model::TotalBytes(item)});
        }
    }
    return all;
}
inline const std::array<std::vector<Range>, kParamGroupCount> kGroupRanges = AllGroupRanges();

inline std::vector<Range> GroupRanges(std::initializer_list<int> groups) {
    std::vector<Range> out;
    for (int g : groups) out.insert(out.end(), kGroupRanges[g].begin(), kGroupRanges[g].end());
    return out;
}

// Frames of at most 128 data bytes that the ranges take.
inline uint64_t FramesFor(const std::vector<Range>& ranges) {
    uint64_t frames = 0;
    for (const Range& r : ranges) frames += (r.bytes + 127) / 128;
    return frames;
}

// Long enough to cover ZDSB-NAME past 32768 and LD-ATTR up to 47072.
inline constexpr uint32_t kPatternImageLength = 48 * 1024;
// Never 0xFF, and different at neighbouring addresses, so a byte that was not written, or
// was written at the wrong address, cannot pass for a right one.
inline uint8_t PatternByte(uint32_t address) { return static_cast<uint8_t>(address % 251); }

inline Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
inline void WriteFileBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline void WritePatternImage() {
    Bytes image(kPatternImageLength);
    for (uint32_t a = 0; a < image.size(); ++a) image[a] = PatternByte(a);
    WriteFileBytes(kImageFileName, image);
}

// Compares the panel memory with what a run should have left: expected bytes over the
// written ranges and the erased value everywhere else. Reports the first difference of
// each kind, so a failure says where the write went wrong.
inline ::testing::AssertionResult MemoryHolds(
    const Bytes& memory, const std::vector<std::pair<uint32_t, Bytes>>& written) {
    std::vector<bool> covered(memory.size(), false);
    for (const auto& [address, bytes] : written) {
        for (size_t k = 0; k < bytes.size(); ++k) {
            const size_t a = address + k;
            if (a >= memory.size())
                return ::testing::AssertionFailure() << "address " << a << " outside memory";
            if (memory[a] != bytes[k]) {
                return ::testing::AssertionFailure()
                       << "panel address " << a << " holds " << int(memory[a]) << ", expected "
                       << int(bytes[k]) << " (range from " << address << ")";
            }
            covered[a] = true;
        }
    }
    for (size_t a = 0; a < memory.size(); ++a) {
        if (!covered[a] && memory[a] != kErased) {
            return ::testing::AssertionFailure() << "panel address " << a << " was written ("
                                                 << int(memory[a]) << ") though no range covers it";
        }
    }
    return ::testing::AssertionSuccess();
}

// The image bytes over ranges, as the panel should now hold them.
inline std::vector<std::pair<uint32_t, Bytes>> ImageOver(const std::vector<Range>& ranges) {
    const Bytes image = ReadFileBytes(kImageFileName);
    std::vector<std::pair<uint32_t, Bytes>> out;
    for (const Range& r : ranges) {
        Bytes bytes(r.bytes, kErased);
        for (uint32_t k = 0; k < r.bytes; ++k) {
            if (r.address + k < image.size()) bytes[k] = image[r.address + k];
        }
        out.emplace_back(r.address, std::move(bytes));
    }
    return out;
}

inline constexpr int kWorkControls[] = {kZdsbButton,       kKeypadButton,        kTelButton,
                                        kPrintButton,      kSystemButton,        kDefaultsButton,
                                        kWriteNamesButton, kWriteSelectedButton, kWriteAllButton,
                                        kWriteBootButton,  kWriteVoiceButton};
inline constexpr int kTransportControls[] = {kStartUdpButton, kSerialRadio,         kIpRadio,
                                             kDeviceIpEdit,   kDestinationPortEdit, kSourcePortEdit,
                                             kComPortBox};

inline constexpr const char* kDoneBox = "写完成!";
// A write of only what changed ends with what it relied on: "写完成!" and the frames it sent
// and passed over, or, when the record showed the panel holding everything and the panel
// accepted the one frame sent again to check, this sentence and the record's time.
inline constexpr const char* kUpToDateBox = app::kUpToDate;
inline bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }
inline constexpr const char* kFailedBox = "通讯失败!请检查到电脑的接线、电源，请关闭中心监控软件!";

class MainWindowE2e : public ::testing::Test {
  protected:
    using Clock = platform::HeadlessEventLoop::Clock;

    // The image and the voice file are bare names in the current directory, as the tool
    // has them, so each test works in a fresh directory of its own.
    void SetUp() override { dir_.Enter(); }
    void TearDown() override {
        dlg.reset();
        LoopGone();
        backend.reset();
        if (sim) sim->Stop();
    }

    void StartPanel(panelsim::SimOptions options = {}) {
        sim = std::make_unique<panelsim::PanelSimServer>(options);
        if (backend) ShareClock(*sim);
        Rebase();
    }
    uint16_t StartPanelUdp(panelsim::SimOptions options = {}) {
        StartPanel(options);
        udp_ = true;
        std::string error;
        const uint16_t port = sim->StartUdp("127.0.0.1", 0, &error);
        EXPECT_NE(port, 0) << error;
        return port;
    }
    // The panel behind a pseudo-terminal that COM1 names.
    void StartPanelPty(panelsim::SimOptions options = {}) {
        StartPanel(options);
        std::string error;
        const std::string path = sim->StartPty(&error);
        if (path.empty()) GTEST_SKIP() << "No pseudo-terminal can be made here: " << error;
        com1_.Set(path);
    }

    // Start-up of the main window, as the program does it. On the injected clock the
    // panel keeps the window's time: its delays pass as the loop's clock jumps over them.
    void OpenWindow(Clock clock = Clock::Injected) {
        realClock_ = clock == Clock::Real;
        LoopGone();
        backend = std::make_unique<platform::HeadlessBackend>(clock);
        if (!realClock_) {
            std::lock_guard lock(clockMutex_);
            clockLoop_ = &backend->Headless();
        }
        platform::InstallBackend(backend.get());
        for (panelsim::PanelSimServer* panel : Panels()) ShareClock(*panel);
        Rebase();
        dlg = std::make_unique<app::MainWindow>();
        dlg->AttachView(&statusLog_);
        dlg->Create();
    }

    // "IP发送", the three edits and "启动IP", as the installer does them.
    void StartUdpLink(uint16_t panelPort) {
        ASSERT_TRUE(dlg->UserClick(kIpRadio));
        ASSERT_TRUE(dlg->UserType(kDeviceIpEdit, "127.0.0.1"));
        ASSERT_TRUE(dlg->UserType(kDestinationPortEdit, std::to_string(panelPort)));
        ASSERT_TRUE(dlg->UserType(kSourcePortEdit, "0"));  // any free port
        ASSERT_TRUE(dlg->UserClick(kStartUdpButton));
        ASSERT_TRUE(dlg->UdpState().udpStarted) << LastBox();
    }

    // Another simulated panel the window may write into, made by the test: it keeps the
    // window's clock too, and the loop waits for it as for the first.
    void AlsoWatch(panelsim::PanelSimServer& panel) {
        others_.push_back(&panel);
        if (backend) ShareClock(panel);
    }

    void CheckItems(std::initializer_list<int> boxes) {
        for (int id : boxes) ASSERT_TRUE(dlg->UserClick(id));
    }

    // Presses a job button and runs the loop until the run's box appears.
    bool RunJob(int button) {
        const size_t before = backend->Messages().size();
        if (!dlg->UserClick(button)) return false;
        return Drive([&] { return backend->Messages().size() != before; });
    }

    // Runs the loop until done() holds. On the real clock the run's own timing decides.
    // On the injected clock time stands still until everything due at this instant has
    // happened on both sides (Settle); then it jumps to whichever comes first, the
    // window's next timer or the panel's next answer, so a run takes the same path on a
    // loaded machine as on an idle one, and a wait of a second costs no second.
    bool Drive(const std::function<bool()>& done) {
        platform::HeadlessEventLoop& loop = backend->Headless();
        if (realClock_) return loop.RunUntil(done, 120000);
        const int64_t deadline = loop.NowMs() + 3'600'000;
        for (;;) {
            Settle(done);
            if (done()) return true;
            if (loop.NowMs() > deadline) return false;
            if (!NextInstant(std::nullopt)) return done();
        }
    }

    // Injected clock: lets ms of the loop's time pass, both sides settled at every
    // instant on the way and at its end, so that what either sends meanwhile has been
    // seen by the other when it returns.
    void RunFor(int64_t ms) {
        platform::HeadlessEventLoop& loop = backend->Headless();
        const int64_t until = loop.NowMs() + ms;
        const auto never = [] { return false; };
        do {
            Settle(never);
        } while (NextInstant(until));
        if (loop.NowMs() < until) loop.Advance(until - loop.NowMs());
        Settle(never);
    }

    const std::vector<std::string>& Boxes() const { return backend->Messages(); }
    std::string LastBox() const { return Boxes().empty() ? "" : Boxes().back(); }
    std::string Status() const { return dlg->GetWindowText(kStatusEdit); }
    // Every text the status edit showed, with the loop's time when it showed it.
    const std::vector<std::pair<int64_t, std::string>>& StatusLog() const { return statusLog_.log; }

    ::testing::AssertionResult WorkControlsEnabled(bool enabled) const {
        for (int id : kWorkControls) {
            if (dlg->IsWindowEnabled(id) != enabled) {
                return ::testing::AssertionFailure() << "work control " << id;
            }
        }
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult TransportControlsEnabled(bool enabled) const {
        for (int id : kTransportControls) {
            if (dlg->IsWindowEnabled(id) != enabled) {
                return ::testing::AssertionFailure() << "transport control " << id;
            }
        }
        return ::testing::AssertionSuccess();
    }
    // Unlocked after a run: both radio buttons, and the fields of the transport that the
    // checked one chooses (the port box, or the UDP fields and "启动IP").
    ::testing::AssertionResult TransportUnlockedAsTheRadioAllows() const {
        const bool ip = dlg->GetCheck(kIpRadio);
        for (int id : kTransportControls) {
            const bool want = id == kSerialRadio || id == kIpRadio || (id == kComPortBox) != ip;
            if (dlg->IsWindowEnabled(id) != want) {
                return ::testing::AssertionFailure() << "transport control " << id;
            }
        }
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<panelsim::PanelSimServer> sim;
    std::unique_ptr<platform::HeadlessBackend> backend;
    std::unique_ptr<app::MainWindow> dlg;

  private:
    class StatusRecorder : public platform::DialogView {
      public:
        explicit StatusRecorder(MainWindowE2e& t) : t_(t) {}
        void ControlChanged(int id) override {
            if (id == kStatusEdit)
                log.emplace_back(t_.backend->Loop().NowMs(), t_.dlg->GetWindowText(kStatusEdit));
        }
        void Closed(int) override {}
        std::vector<std::pair<int64_t, std::string>> log;

      private:
        MainWindowE2e& t_;
    };

    // Handles the datagrams or serial bytes that have arrived, waiting up to waitMs of
    // real time for one.
    bool Step(int waitMs) {
        const int taken = backend->Headless().PollSockets(waitMs);
        if (taken == 0) return false;
        answersTaken_ += static_cast<uint64_t>(taken);
        return true;
    }
    // A new panel counts from nothing, and a new window's runs from nothing: what the
    // panels saw and sent before, and the answers they still hold for an earlier window,
    // are no concern of the window now open.
    void Rebase() {
        lastSends_ = 0;
        wasRunning_ = false;
        sendsTotal_ = Decided();
        uint64_t held = 0;
        for (const panelsim::PanelSimServer* panel : Panels()) {
            const panelsim::Counters c = panel->GetCounters();
            held += c.answers + c.answersDuplicated - c.answersReleased;
        }
        answersTaken_ = DatagramsSent() + held;
    }
    std::vector<panelsim::PanelSimServer*> Panels() const {
        std::vector<panelsim::PanelSimServer*> panels;
        if (sim) panels.push_back(sim.get());
        panels.insert(panels.end(), others_.begin(), others_.end());
        return panels;
    }
    // On the injected clock a panel reads the loop's time, through the fixture: the
    // panel's threads may look while a window and its loop are replaced, and then see
    // the time the last loop had.
    void ShareClock(panelsim::PanelSimServer& panel) {
        if (realClock_) return;
        panel.UseClock([this] {
            std::lock_guard lock(clockMutex_);
            if (clockLoop_) clockMs_ = clockLoop_->NowMs();
            return panelsim::SimClock::time_point(std::chrono::milliseconds(clockMs_));
        });
    }
    void LoopGone() {
        std::lock_guard lock(clockMutex_);
        clockLoop_ = nullptr;
    }
    // Frames and reply frames the panels have seen or lost on the way.
    uint64_t Decided() const {
        uint64_t decided = 0;
        for (const panelsim::PanelSimServer* panel : Panels()) {
            const panelsim::Counters c = panel->GetCounters();
            decided += c.frames + c.replyFrames + c.framesLost;
        }
        return decided;
    }
    // Counts what the window's runs have sent since the fixture began: a run counts its
    // own sends, from nothing when it starts, and keeps the count once it has ended.
    void NoteSends() {
        if (!dlg) return;
        const download::DownloadRun& run = dlg->Run();
        const uint64_t sends = run.Exchange().Sends();
        const bool newRun = (run.Running() && !wasRunning_) || sends < lastSends_;
        sendsTotal_ += newRun ? sends : sends - lastSends_;
        lastSends_ = sends;
        wasRunning_ = run.Running();
    }
    // Datagrams that have left the simulated panels: answers, their copies and a
    // stranger's.
    uint64_t DatagramsSent() const {
        uint64_t sent = 0;
        for (const panelsim::PanelSimServer* panel : Panels()) {
            const panelsim::Counters c = panel->GetCounters();
            sent += c.answersReleased + c.strangerAnswers;
        }
        return sent;
    }
    // When the first of the panels next does something by itself, on the loop's clock.
    std::optional<int64_t> PanelDueMs() const {
        std::optional<int64_t> first;
        for (const panelsim::PanelSimServer* panel : Panels()) {
            const std::optional<panelsim::SimClock::time_point> due = panel->NextDue();
            if (!due) continue;
            const int64_t ms =
                std::chrono::ceil<std::chrono::milliseconds>(due->time_since_epoch()).count();
            first = first ? std::min(*first, ms) : ms;
        }
        return first;
    }
    void PanelsClockMoved() {
        for (panelsim::PanelSimServer* panel : Panels()) panel->ClockMoved();
    }
    // Moves the injected clock to whichever comes first, the window's next timer or the
    // panel's next action, and lets it happen; false when neither is set or the first
    // comes after until. On a tie the timer goes first: on a real line the answer would
    // come a little after the frame was sent, so its wait would end first.
    bool NextInstant(std::optional<int64_t> until) {
        platform::HeadlessEventLoop& loop = backend->Headless();
        const std::optional<int64_t> timer = loop.NextTimerDueMs();
        const std::optional<int64_t> panel = PanelDueMs();
        if (!timer && !panel) return false;
        const int64_t next = timer && panel ? std::min(*timer, *panel) : timer ? *timer : *panel;
        if (until && next > *until) return false;
        if (panel && (!timer || *panel < *timer)) {
            loop.Advance(*panel - loop.NowMs());
            PanelsClockMoved();
        } else {
            loop.FireNextTimer();
        }
        return true;
    }
    // Brings both sides up to the loop's present, waiting real time only for what is
    // already on its way: the panels decide about every frame sent (the loopback or the
    // pseudo-terminal carries it at once), the window takes every datagram they have
    // sent, and they let go what is due now. Each wait ends on the event it waits for;
    // its bound only keeps a broken transport from hanging the test. Stops early once
    // done() holds, as a run answered at once can go on to its end in one instant.
    void Settle(const std::function<bool()>& done) {
        for (;;) {
            if (done()) return;
            if (Step(0)) continue;
            NoteSends();
            const std::vector<panelsim::PanelSimServer*> panels = Panels();
            if (panels.empty()) return;
            if (std::any_of(panels.begin(), panels.end(),
                            [](const panelsim::PanelSimServer* p) { return !p->Listening(); })) {
                // What goes out to a stopped panel is lost on the way.
                sendsTotal_ = Decided();
                return;
            }
            if (Decided() < sendsTotal_) {
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (Decided() < sendsTotal_ && std::chrono::steady_clock::now() < giveUp) {
                    // The frame is on its way to one of them: wait on the first for a
                    // change of its counters, a little at a time, and look at all again.
                    panels.front()->WaitForCounters([](const panelsim::Counters&) { return false; },
                                                    std::chrono::milliseconds(1));
                }
                if (Decided() < sendsTotal_) {
                    ADD_FAILURE() << "the panel never saw " << sendsTotal_ - Decided()
                                  << " of the frames sent";
                    sendsTotal_ = Decided();
                }
                continue;
            }
            // Once the run is over nobody need listen: what comes later is no run's.
            if (udp_ && !dlg->Run().Running()) answersTaken_ = std::max(answersTaken_, DatagramsSent());
            if (udp_ && answersTaken_ < DatagramsSent()) {
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (answersTaken_ < DatagramsSent() && !Step(5)) {
                    if (std::chrono::steady_clock::now() > giveUp) {
                        ADD_FAILURE() << "datagrams the panel sent never came";
                        answersTaken_ = DatagramsSent();
                    }
                }
                continue;
            }
            const std::optional<int64_t> due = PanelDueMs();
            if (due && *due <= backend->Headless().NowMs()) {
                PanelsClockMoved();
                continue;
            }
            return;
        }
    }

    testsupport::TempDir dir_{"panelcfg_e2e"};
    ScopedEnv accessCode_{"PANEL_ACCESS_CODE", std::nullopt};
    ScopedEnv com1_{"PANEL_COM1", std::nullopt};
    StatusRecorder statusLog_{*this};
    std::vector<panelsim::PanelSimServer*> others_;  // AlsoWatch
    std::mutex clockMutex_;  // the panels' view of the loop's clock (ShareClock)
    const platform::HeadlessEventLoop* clockLoop_ = nullptr;
    int64_t clockMs_ = 0;
    bool realClock_ = false;
    bool udp_ = false;           // the panel listens on UDP (else on the pseudo-terminal)
    uint64_t answersTaken_ = 0;  // datagrams from the panel handed to the window
    uint64_t sendsTotal_ = 0;    // frames the window's runs have sent (NoteSends)
    uint64_t lastSends_ = 0;     // the last run's sends when last looked at
    bool wasRunning_ = false;    // whether that run was going then
};

}  // namespace e2e
