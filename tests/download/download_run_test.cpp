#include "download/download_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include "download/frame_plan.h"
#include "faulty_job_file.h"
#include "link/scoped_env.h"
#include "model/factory_defaults.h"
#include "model/param_map.h"
#include "run_fixture.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

using namespace model;
using namespace panel_link;
using namespace download;

using namespace testing_run;
namespace fs = std::filesystem;

namespace {

// A whole accepting answer of fifteen bytes, as long as the run reads at once, and forty
// bytes behind it that the run must read away.
std::vector<uint8_t> FifteenByteAnswerAndATail() {
    std::vector<uint8_t> a(15 + 40, 0x11);
    a[2] = 15;
    a[3] = 0xEA;
    StoreChecksum(a, 14);
    return a;
}

using Job = DownloadRun::Job;

const std::vector<int> kNameGroups = {4, 6};  // the device names, the zone names

uint32_t FrameAddress(const std::vector<uint8_t>& f) {
    return (uint32_t(f[10]) << 24) | (uint32_t(f[11]) << 16) | (uint32_t(f[12]) << 8) | f[13];
}
std::vector<uint8_t> FrameData(const std::vector<uint8_t>& f) {
    return std::vector<uint8_t>(f.begin() + 14, f.end() - 1);
}
std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(testsupport::PathOfUtf8(path), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class RunTest : public ::testing::Test {
  public:
    void SetUp() override {
        imagePath = dir / "PanelCfgV20.pel";
        ASSERT_EQ(ImageStatus::Ok, CreateImageIfMissing(imagePath));
        run.imagePath = imagePath;
        run.voicePath = dir / "PanelAlarmAudio.wav";
        host.run = &run;
        host.serial = &serial;
        host.udp = &udp;
    }

    // What a job button does after marking: lock (not modelled here) and start timer 1.
    void StartJob(Job job, std::vector<int> groups = {}) {
        run.MarkJob(job, GroupSetOf(groups), host.Line());
    }
    // Fires ticks until the run is over (or limit ticks); returns the ticks fired.
    int TickUntilIdle(int limit = 100000) {
        int fired = 0;
        do {
            if (!loop.FireNextTimer()) break;
            ++fired;
        } while (run.Running() && fired < limit);
        return fired;
    }
    void AcceptEverything(uint8_t code = 0xEA) {
        serial.panel = [code](const std::vector<uint8_t>&) { return Answer(code); };
    }
    void WriteVoice(size_t length) {
        std::ofstream out(run.voicePath, std::ios::binary);
        for (size_t i = 0; i < length; ++i) out.put(static_cast<char>(i * 7 + 1));
    }

    testsupport::TempDir dir{"runtest"};
    ScopedEnv accessCode{"PANEL_ACCESS_CODE", std::nullopt};
    std::string imagePath;
    platform::HeadlessEventLoop loop;
    FakeHost host{loop};
    FakeSerialTransport serial;
    FakeUdpTransport udp;
    DownloadRun run{host, host};
    platform::BinaryFile holder;  // another program's hold on a file
};

TEST_F(RunTest, NamesJobSendsOnTheStartTickAndEndsWithTheLastAccept) {
    AcceptEverything();
    std::vector<int> sendTicks;
    serial.panel = [&](const std::vector<uint8_t>&) {
        sendTicks.push_back(host.ticks);
        return Answer(0xEA);
    };
    StartJob(Job::Names);
    TickUntilIdle();

    const std::vector<PlannedFrame> plan = PlanFrames(GroupSetOf(kNameGroups));
    ASSERT_EQ(plan.size(), sendTicks.size());
    // The groups before the names and the places between and after them send nothing and
    // cost no tick: each tick takes an answer and sends the next frame.
    for (size_t i = 0; i < sendTicks.size(); ++i) ASSERT_EQ(int(i) + 1, sendTicks[i]) << i;
    EXPECT_EQ(sendTicks.back() + 1, host.ticks) << "done on the tick of the last accept";
    EXPECT_TRUE(host.EndedOnceAs(RunOutcome::Done));
    EXPECT_FALSE(serial.open);
    EXPECT_FALSE(host.TimerSet());
    EXPECT_EQ(1, serial.opens);

    // Frames: the device names, then the zone names, each byte as the image holds it.
    auto frames = serial.DataFrames();
    auto image = ReadFileBytes(imagePath);
    ParamItem deviceNames, zoneNames;
    ASSERT_TRUE(LookupParam("ZDSB-NAME", deviceNames));
    ASSERT_TRUE(LookupParam("ZONE-NAME", zoneNames));
    const size_t deviceFrames = TotalBytes(deviceNames) / kMaxFrameData;
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint32_t expect =
            i < deviceFrames ? deviceNames.address + uint32_t(kMaxFrameData * i)
                             : zoneNames.address + uint32_t(kMaxFrameData * (i - deviceFrames));
        ASSERT_EQ(expect, FrameAddress(frames[i])) << "frame " << i;
        auto data = FrameData(frames[i]);
        ASSERT_EQ(kMaxFrameData, data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), image.begin() + expect));
    }
    // Progress is the entry's share after the frame's bytes: half-way and complete.
    EXPECT_NE(std::find(host.statuses.begin(), host.statuses.end(), "06.0-->50"),
              host.statuses.end());
    EXPECT_EQ("06.0-->100", host.statuses.back());
}

TEST_F(RunTest, TickPeriodsFollowTheSteps) {
    AcceptEverything();
    StartJob(Job::SelectedItems, {1});  // group 1 only: five one- or two-byte entries
    TickUntilIdle();
    // After each frame the look waits a step more than the frame and a five-byte answer
    // take on a 9600-baud line (16 or 17 bytes and 5: 172 or 173 ms); the tick that takes
    // the last answer ends the run and sets no period.
    std::vector<unsigned> expected = {DownloadRun::kStartPeriodMs};
    for (const PlannedFrame& f : PlanFrames(GroupSet().set(1))) {
        expected.push_back(AnswerPace::kStepPeriodMs +
                           serial.LineMs(f.length + kFrameOverhead + kMinAnswerLength));
    }
    EXPECT_EQ(expected, host.periods);
    EXPECT_EQ(expected.size() - 1, serial.DataFrames().size());
}

TEST_F(RunTest, NoBoxCheckedStillOpensImageAndPortAndEndsOnTheStartTick) {
    StartJob(Job::SelectedItems);
    EXPECT_EQ(1, TickUntilIdle());
    EXPECT_EQ(1, serial.opens);
    EXPECT_TRUE(serial.writes.empty());
    EXPECT_TRUE(host.EndedOnceAs(RunOutcome::Done));
}

// A line that gives back only noise, its fourth byte an accepting code or not, is a
// silent panel: no frame counts as written, and the run fails as against silence.
TEST_F(RunTest, NoiseOnTheSerialLineIsNoAnswer) {
    const std::vector<std::vector<uint8_t>> noises = {
        {0x01, 0x02, 0x03, 0xEA, 0x05, 0x06},
        {0x00, 0x00, 0x06, 0xFC, 0x00, 0x00},                          // its checksum wrong
        {0xFF, 0xFF, 0x20, 0xEA, 0x00, 0x11, 0x11, 0x11, 0x11, 0x11},  // longer than it is
    };
    for (const auto& noise : noises) {
        SCOPED_TRACE(noise[2]);
        serial.writes.clear();
        serial.panel = [noise](const std::vector<uint8_t>&) { return noise; };
        StartJob(Job::SelectedItems, {0});
        TickUntilIdle();
        EXPECT_EQ(RunOutcome::Failed, run.Outcome());
        const auto frames = serial.DataFrames();
        ASSERT_EQ(size_t(FrameExchange::kMaxLooks), frames.size());
        for (const auto& f : frames) EXPECT_EQ(frames[0], f) << "moved past the first frame";
        EXPECT_EQ(0u, run.Progress().done);
    }
}

TEST_F(RunTest, ASilentPanelGetsTheSameFrameTenTimesThenTheRunFails) {
    StartJob(Job::SelectedItems, {0});
    TickUntilIdle();
    auto frames = serial.DataFrames();
    ASSERT_EQ(size_t(FrameExchange::kMaxLooks), frames.size());
    for (const auto& f : frames) EXPECT_EQ(frames[0], f);
    EXPECT_TRUE(host.EndedOnceAs(RunOutcome::Failed, RunFailure::NoAnswer));
    EXPECT_FALSE(serial.open);
    EXPECT_FALSE(host.TimerSet());
    // A resend after every look but the last, each 500 ms after the first frame's look.
    EXPECT_EQ(FrameExchange::kMaxLooks - 1,
              std::count(host.periods.begin(), host.periods.end(), FrameExchange::kRetryPeriodMs));

    // The next job starts again from scratch.
    AcceptEverything();
    StartJob(Job::SelectedItems, {0});
    TickUntilIdle();
    EXPECT_EQ(RunOutcome::Done, host.ends.back().outcome);
}

TEST_F(RunTest, NonAcceptingAnswersGetAReplyFrameAndTheirOwnPeriod) {
    struct Case {
        uint8_t code;
        unsigned period;
    };
    for (Case c : {Case{0xF1, 200}, Case{0xE0, 200}, Case{0xE2, 200}, Case{0xF2, 200},
                   Case{0x55, 500}, Case{0x00, 500}}) {
        SCOPED_TRACE(c.code);
        serial = FakeSerialTransport{};
        host.periods.clear();
        int frames = 0;
        serial.panel = [&](const std::vector<uint8_t>&) {
            return ++frames == 1 ? Answer(c.code, 0x12, 0x34) : Answer(0xFC);
        };
        StartJob(Job::SelectedItems, {15});  // one byte: TEL-RING-NUM
        TickUntilIdle();
        ASSERT_GE(serial.writes.size(), 3u);
        std::vector<uint8_t> reply = {0x12, 0x34, 0x05, 0x7C};
        reply.push_back(Checksum(reply));
        EXPECT_EQ(reply, serial.writes[1]);
        EXPECT_NE(std::find(host.periods.begin(), host.periods.end(), c.period),
                  host.periods.end());
        EXPECT_EQ(RunOutcome::Done, host.ends.back().outcome) << "0xFC accepts too";
    }
}

TEST_F(RunTest, AFifteenByteAnswerDrainsWhatFollowsBeforeTheCodeIsRead) {
    serial.panel = [](const std::vector<uint8_t>&) { return FifteenByteAnswerAndATail(); };
    StartJob(Job::SelectedItems, {15});
    TickUntilIdle();
    EXPECT_EQ(RunOutcome::Done, host.ends.back().outcome);
    EXPECT_TRUE(serial.incoming.empty());
}

TEST_F(RunTest, BootJobSendsTheMapTextWithItsZeroInFullFramesAndARest) {
    AcceptEverything();
    StartJob(Job::BootFile);
    TickUntilIdle();
    auto frames = serial.DataFrames();
    const size_t mapBytes = kParamMapLength + 1;  // the text and its terminating zero
    ASSERT_EQ((mapBytes + kMaxFrameData - 1) / kMaxFrameData, frames.size());
    std::vector<uint8_t> all;
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(kMaxFrameData * i, FrameAddress(frames[i]));
        auto d = FrameData(frames[i]);
        all.insert(all.end(), d.begin(), d.end());
    }
    EXPECT_EQ(mapBytes - kMaxFrameData * (frames.size() - 1), FrameData(frames.back()).size());
    ASSERT_EQ(mapBytes, all.size());
    EXPECT_EQ(0, all.back());
    EXPECT_EQ(0, std::memcmp(all.data(), ParamMap, mapBytes));
}

TEST_F(RunTest, VoiceFilesAreSentFromTheirAddressWithAZeroTrailer) {
    struct Case {
        size_t length;
        size_t frames;
    };
    // The trailer alone; a short rest of file in a frame with the trailer; the longest.
    for (Case c : {Case{0, kVoiceTrailer / kMaxFrameData}, Case{300, 5},
                   Case{kMaxVoiceLength, (kMaxVoiceLength + kVoiceTrailer) / kMaxFrameData}}) {
        SCOPED_TRACE(c.length);
        serial = FakeSerialTransport{};
        AcceptEverything();
        WriteVoice(c.length);
        StartJob(Job::VoiceFile);
        TickUntilIdle();
        auto frames = serial.DataFrames();
        ASSERT_EQ(c.frames, frames.size());
        std::vector<uint8_t> sent;
        for (size_t i = 0; i < frames.size(); ++i) {
            ASSERT_EQ(kVoiceAddress + kMaxFrameData * i, FrameAddress(frames[i]));
            auto d = FrameData(frames[i]);
            sent.insert(sent.end(), d.begin(), d.end());
        }
        auto file = ReadFileBytes(run.voicePath);
        ASSERT_EQ(c.length + kVoiceTrailer, sent.size());
        EXPECT_TRUE(std::equal(file.begin(), file.end(), sent.begin()));
        EXPECT_TRUE(
            std::all_of(sent.begin() + c.length, sent.end(), [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(RunOutcome::Done, host.ends.back().outcome);
    }
}

TEST_F(RunTest, StartFailuresUnlockShowTheirMessageAndLeaveNoRun) {
    struct Case {
        const char* name;
        std::function<void(RunTest&)> arrange;
        Job job;
        const char* message;
    };
    const Case cases[] = {
        {"voice missing", [](RunTest&) {}, Job::VoiceFile,
         "语音文件PanelAlarmAudio.wav不存在!请核实文件及名称"},
        {"voice too long", [](RunTest& t) { t.WriteVoice(163841); }, Job::VoiceFile,
         "语音文件PanelAlarmAudio.wav长度应小于160K!"},
        {"image missing", [](RunTest& t) { fs::remove(t.imagePath); }, Job::AllParameters,
         "配置文件不存在!重新启动该软件"},
        {"image held by another program",
         [](RunTest& t) {
             ASSERT_TRUE(t.holder.Open(t.imagePath, platform::BinaryFile::Mode::Read));
         },
         Job::Names, "配置文件正被其他程序使用!"},
        {"port absent", [](RunTest& t) { t.serial.openResult = false; }, Job::Names,
         "串口被占用或不存在！如果中心监控软件在运行，请退出中心软件程序"},
        {"udp not started", [](RunTest& t) { t.udp.transport = true; }, Job::BootFile,
         "请先按启动IP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.ends.clear();
        c.arrange(*this);
        StartJob(c.job);
        EXPECT_EQ(1, TickUntilIdle());
        ASSERT_EQ(1u, host.ends.size());
        EXPECT_EQ(RunOutcome::NotStarted, host.ends[0].outcome);
        EXPECT_EQ(c.message, host.ends[0].detail);
        EXPECT_FALSE(host.ends[0].opened);
        EXPECT_FALSE(run.Running());
        EXPECT_FALSE(host.TimerSet());
        EXPECT_TRUE(serial.DataFrames().empty());
        holder.Close();
        // Whatever the start opened is closed again: the files can be held once more.
        for (const std::string& path : {run.voicePath, imagePath}) {
            if (!fs::exists(path)) continue;
            platform::BinaryFile probe;
            EXPECT_TRUE(probe.Open(path, platform::BinaryFile::Mode::Read)) << path;
        }
        fs::remove(run.voicePath);
        serial.openResult = true;
        udp.transport = false;
        if (!fs::exists(imagePath)) {
            ASSERT_EQ(ImageStatus::Ok, CreateImageIfMissing(imagePath));
        }
    }
}

// The line comes with its settings (the window makes it with the device its port box
// names): the run only opens it, once at each start, refused or not.
TEST_F(RunTest, EachStartOpensTheLineOnce) {
    for (int run = 1; run <= 3; ++run) {
        serial.openResult = false;
        StartJob(Job::Names);
        TickUntilIdle();
        EXPECT_EQ(run, serial.opens);
    }
}

TEST_F(RunTest, AMalformedAccessCodeIsRefusedBeforeAnythingOpens) {
    accessCode.Set("12345");
    StartJob(Job::Names);
    TickUntilIdle();
    ASSERT_TRUE(host.EndedOnceAs(RunOutcome::NotStarted, RunFailure::AccessCode));
    EXPECT_NE(std::string::npos, host.ends[0].detail.find("PANEL_ACCESS_CODE"));
    EXPECT_EQ(0, serial.opens);

    accessCode.Set("AB-9z!");
    AcceptEverything();
    StartJob(Job::SelectedItems, {15});
    TickUntilIdle();
    auto frames = serial.DataFrames();
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ("AB-9z!", std::string(frames[0].begin() + 4, frames[0].begin() + 10));
}

// What the observer hears of a run.
class StartWatcher : public RunObserver {
  public:
    std::vector<RunStart> starts;
    std::vector<std::vector<uint8_t>> images, voices;  // the bytes each start handed over
    std::vector<RunOutcome> ends;
    struct Heard {
        uint32_t address;
        std::vector<uint8_t> data;
        uint8_t group;
        uint8_t entry;
        bool operator==(const Heard&) const = default;
    };
    std::vector<Heard> sending, accepted;

    void RunStarted(const RunStart& start) override {
        starts.push_back(start);
        images.emplace_back(start.image.begin(), start.image.end());
        voices.emplace_back(start.voice.begin(), start.voice.end());
    }
    bool SelectsFrames() const override { return false; }
    bool WantFrame(const FrameSlice&) override { return true; }
    void FrameSending(const FrameSlice& s) override { sending.push_back(Of(s)); }
    void FrameAccepted(const FrameSlice& s) override { accepted.push_back(Of(s)); }
    static Heard Of(const FrameSlice& s) {
        return {s.address, {s.data.begin(), s.data.end()}, s.group, s.entry};
    }
    void RunEnded(RunOutcome outcome) override { ends.push_back(outcome); }
};

// Bytes the file did not give are never sent in its place: a read that fails, or an image
// that ends before the job's last parameter, stops the run before the line opens.
TEST_F(RunTest, AJobWhoseBytesCannotAllBeReadOpensNoLineAndSendsNothing) {
    size_t end = 0;
    for (const PlannedFrame& f : PlanFrames(AllParameterGroups())) {
        end = std::max<size_t>(end, f.address + f.length);
    }
    const std::vector<uint8_t> full = ReadFileBytes(imagePath);
    ASSERT_GE(full.size(), end);
    struct Case {
        const char* name;
        Job job;
        size_t imageLength;
        bool failReads;
        std::string message;
    };
    const Case cases[] = {
        {"image read fails", Job::AllParameters, full.size(), true,
         ImageStatusMessage(ImageStatus::IoFailed)},
        {"voice read fails", Job::VoiceFile, full.size(), true,
         ImageStatusMessage(ImageStatus::IoFailed)},
        {"empty image", Job::AllParameters, 0, false, CutShortImageMessage(0, end)},
        {"image a byte short", Job::AllParameters, end - 1, false,
         CutShortImageMessage(end - 1, end)},
    };
    WriteVoice(500);
    AcceptEverything();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteBytes(
            imagePath,
            std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(c.imageLength)));
        FaultyJobFile file;
        file.failReads = c.failReads;
        StartWatcher watcher;
        run.SetJobFile(&file);
        run.SetObserver(&watcher);
        host.ends.clear();
        StartJob(c.job);
        EXPECT_EQ(1, TickUntilIdle());
        ASSERT_TRUE(host.EndedOnceAs(RunOutcome::NotStarted, RunFailure::JobFile));
        EXPECT_EQ(c.message, host.ends[0].detail);
        EXPECT_EQ(RunOutcome::NotStarted, run.Outcome());
        EXPECT_EQ(0, serial.opens) << "the line is not even opened";
        EXPECT_TRUE(serial.writes.empty());
        EXPECT_TRUE(watcher.starts.empty());
        EXPECT_EQ((std::vector<RunOutcome>{RunOutcome::NotStarted}), watcher.ends);
        EXPECT_EQ(file.opens, file.closes);
        run.SetObserver(nullptr);
        run.SetJobFile(nullptr);
    }
}

// The observer is handed the bytes the run sends, as the run read them once: it need not
// read the files the run holds (which on Windows it could not).
TEST_F(RunTest, TheObserverIsHandedTheBytesTheRunRead) {
    WriteVoice(300);
    const std::vector<uint8_t> image = ReadFileBytes(imagePath),
                               voice = ReadFileBytes(run.voicePath);
    AcceptEverything();
    StartWatcher watcher;
    FaultyJobFile file;
    run.SetObserver(&watcher);
    run.SetJobFile(&file);
    StartJob(Job::Names);
    TickUntilIdle();
    StartJob(Job::VoiceFile);
    TickUntilIdle();
    EXPECT_EQ(2, file.reads) << "one read a run";
    ASSERT_EQ(2u, watcher.starts.size());
    size_t namesEnd = 0;
    for (const PlannedFrame& f : PlanFrames(GroupSetOf(kNameGroups))) {
        namesEnd = std::max<size_t>(namesEnd, f.address + f.length);
    }
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + static_cast<long>(namesEnd)),
              watcher.images[0]);
    EXPECT_TRUE(watcher.voices[0].empty());
    EXPECT_TRUE(watcher.images[1].empty());
    EXPECT_EQ(voice, watcher.voices[1]);
    // And what went out is what it was handed.
    const auto frames = serial.DataFrames();
    for (const auto& f : frames) {
        const uint32_t at = FrameAddress(f);
        const auto data = FrameData(f);
        if (at >= kVoiceAddress) continue;
        ASSERT_LE(at + data.size(), watcher.images[0].size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), watcher.images[0].begin() + at)) << at;
    }
    run.SetObserver(nullptr);
    run.SetJobFile(nullptr);
}

// Done, failed and stopped end the same way: when the observer hears the end, the line is
// closed, no tick is to come and the job's files are closed, while whoever runs it has not
// yet heard the end; it hears it once, after, with why.
TEST_F(RunTest, EveryEndTearsDownInOneOrder) {
    struct Case {
        const char* name;
        bool answers;
        bool stop;
        RunOutcome outcome;
        RunFailure failure;
    };
    const Case cases[] = {
        {"done", true, false, RunOutcome::Done, RunFailure::None},
        {"failed", false, false, RunOutcome::Failed, RunFailure::NoAnswer},
        {"stopped", false, true, RunOutcome::Stopped, RunFailure::None},
    };
    struct EndWatcher : StartWatcher {
        std::function<void()> atEnd;
        void RunEnded(RunOutcome outcome) override {
            StartWatcher::RunEnded(outcome);
            atEnd();
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answers) {
            AcceptEverything();
        } else {
            serial.panel = [](const std::vector<uint8_t>&) { return std::nullopt; };
        }
        FaultyJobFile file;
        EndWatcher watcher;
        bool lineOpen = true, timerSet = true, filesOpen = true;
        size_t endsHeard = 99;
        watcher.atEnd = [&] {
            lineOpen = serial.open;
            timerSet = host.TimerSet();
            filesOpen = file.opens != file.closes;
            endsHeard = host.ends.size();
        };
        run.SetJobFile(&file);
        run.SetObserver(&watcher);
        host.ends.clear();
        StartJob(Job::Names);
        if (c.stop) {
            ASSERT_TRUE(loop.FireNextTimer());
            ASSERT_TRUE(run.Running());
            run.Stop();
        } else {
            TickUntilIdle();
        }
        EXPECT_EQ(c.outcome, run.Outcome());
        EXPECT_EQ((std::vector<RunOutcome>{c.outcome}), watcher.ends);
        EXPECT_FALSE(lineOpen);
        EXPECT_FALSE(timerSet);
        EXPECT_FALSE(filesOpen);
        EXPECT_EQ(0u, endsHeard);
        EXPECT_TRUE(host.EndedOnceAs(c.outcome, c.failure));
        EXPECT_TRUE(host.ends[0].opened);
        run.SetObserver(nullptr);
        run.SetJobFile(nullptr);
    }
}

// The observer hears each frame as the slice of the plan it carries (where, what, which
// group and entry), once as it goes out and once when accepted: the same bytes the line
// carried, with nothing read back from the frame.
TEST_F(RunTest, TheObserverHearsEachFrameAsItsSliceOfThePlan) {
    WriteVoice(300);
    AcceptEverything();
    StartWatcher watcher;
    run.SetObserver(&watcher);
    for (Job job : {Job::Names, Job::VoiceFile}) {
        SCOPED_TRACE(static_cast<int>(job));
        watcher.sending.clear();
        watcher.accepted.clear();
        serial.writes.clear();
        StartJob(job);
        TickUntilIdle();
        ASSERT_EQ(RunOutcome::Done, run.Outcome());
        const auto frames = serial.DataFrames();
        const RunStart& start = watcher.starts.back();
        const auto plan = PlanFrames(start.groups, start.voiceLength);
        ASSERT_EQ(plan.size(), frames.size());
        std::vector<StartWatcher::Heard> expected;
        for (size_t i = 0; i < plan.size(); ++i) {
            expected.push_back({FrameAddress(frames[i]), FrameData(frames[i]), plan[i].group,
                                plan[i].entry});
            EXPECT_EQ(plan[i].address, expected.back().address) << i;
        }
        EXPECT_EQ(expected, watcher.sending);
        EXPECT_EQ(expected, watcher.accepted);
    }
    run.SetObserver(nullptr);
}

// --- serial answers that drive the run ----------------------------------------------------

class SerialAnswerTest : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        StartJob(Job::SelectedItems, {0});
        loop.FireNextTimer();  // t=300: the first frame
        ASSERT_EQ(1u, serial.DataFrames().size());
    }
    void Arrive(std::vector<uint8_t> bytes) {
        serial.incoming.insert(serial.incoming.end(), bytes.begin(), bytes.end());
        run.OnTimer(Trigger::AnswerArrived);
    }
};

TEST_F(SerialAnswerTest, AnAnswerSendsTheNextFrameAtOnceWithItsTimeoutBehindIt) {
    loop.Advance(100);  // t=400
    Arrive(Answer(0xEA));
    ASSERT_EQ(2u, serial.DataFrames().size());
    EXPECT_EQ(300u, run.Pace().WaitMs());
    EXPECT_EQ(300u, *loop.TimerPeriod(&host, 1)) << "the tick is the timeout";
    EXPECT_EQ(700, *loop.TimerDue(&host, 1));

    // A tick already on its way when the frame went out waits out the rest.
    loop.Advance(50);
    run.OnTimer(Trigger::Tick);
    EXPECT_EQ(2u, serial.DataFrames().size());
    EXPECT_EQ(0, run.Exchange().Retries());
    EXPECT_EQ(250u, *loop.TimerPeriod(&host, 1));
    loop.Advance(250);  // t=700: a whole wait without answer
    EXPECT_EQ(3u, serial.DataFrames().size());
    EXPECT_EQ(1, run.Exchange().Retries());
}

TEST_F(SerialAnswerTest, FewerThanFiveBytesAreNeitherAnAnswerNorALook) {
    loop.Advance(50);
    Arrive({0xFF, 0xFF, 0x06, 0xEA});
    EXPECT_EQ(1u, serial.DataFrames().size());
    EXPECT_TRUE(run.Exchange().AwaitingAnswer());
    EXPECT_EQ(0, run.Exchange().Retries());
    // The step after the 21-byte frame and a 5-byte answer have crossed a 9600-baud line
    // (27.1 ms, counted as 28).
    EXPECT_EQ(300 + 150 + 28, *loop.TimerDue(&host, 1)) << "the timeout stands";
}

TEST_F(SerialAnswerTest, AFifteenByteAnswerDrainsWhatFollows) {
    Arrive(FifteenByteAnswerAndATail());
    EXPECT_TRUE(serial.incoming.empty());
    EXPECT_EQ(2u, serial.DataFrames().size());
}

TEST_F(SerialAnswerTest, ARefusalGetsItsReplyAndTheRefusalPeriodAtOnce) {
    struct Case {
        uint8_t code;
        int64_t after;  // since the last call; beyond the step since the last reply frame
        unsigned period;
    };
    // The first answer comes 40 ms after the frame: the wait stays 150 ms.
    for (Case c : {Case{0xE2, 40, 200u}, Case{0x31, 200, 500u}}) {
        SCOPED_TRACE(c.code);
        loop.Advance(c.after);
        const size_t writes = serial.writes.size();
        Arrive(Answer(c.code, 0x12, 0x34));
        ASSERT_EQ(writes + 1, serial.writes.size());
        EXPECT_EQ(5u, serial.writes.back().size());
        EXPECT_EQ(c.period, *loop.TimerPeriod(&host, 1));
    }
    EXPECT_EQ(150u, run.Pace().WaitMs());
}

// --- entries with nothing to send -----------------------------------------------------

// Groups the job leaves out and the places after a group's last entry send nothing: the
// run goes straight on to the next entry with data, or ends. With every answer arriving
// at once, a whole job takes the start tick and no time after it, on either line.
TEST_F(RunTest, AnEntryWithNothingToSendCostsNoTick) {
    struct Case {
        const char* name;
        std::vector<int> groups;
    };
    const Case cases[] = {
        {"nothing before, gaps between, nothing after", {2, 7, 13}},
        {"the first group and the last", {0, kParamGroupCount - 1}},
        {"no group at all", {}},
    };
    for (bool overUdp : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (overUdp ? ", udp" : ", serial"));
            serial = FakeSerialTransport{};
            udp.sent.clear();
            udp.transport = udp.started = overUdp;
            host.ticks = 0;
            host.ends.clear();
            const int64_t start = loop.NowMs();
            StartJob(Job::SelectedItems, c.groups);
            ASSERT_TRUE(loop.FireNextTimer());  // the start tick
            size_t frames = run.Exchange().AwaitingAnswer() ? 1 : 0;
            while (run.Running() && run.Exchange().AwaitingAnswer() && frames < 1000) {
                if (overUdp) {
                    udp.buffer = {10, 0, 0, 190, 0, 0, 0, 0, 0xFF, 0xFF, 0x06, 0xEA, 0x00, 0x00};
                } else {
                    const std::vector<uint8_t> a = Answer(0xEA);
                    serial.incoming.insert(serial.incoming.end(), a.begin(), a.end());
                }
                run.OnTimer(Trigger::AnswerArrived);
                if (run.Exchange().AwaitingAnswer()) ++frames;
            }
            EXPECT_EQ(PlanFrames(GroupSetOf(c.groups)).size(), frames);
            EXPECT_TRUE(host.EndedOnceAs(RunOutcome::Done));
            EXPECT_EQ(1, host.ticks) << "the start tick only";
            EXPECT_EQ(start + DownloadRun::kStartPeriodMs, loop.NowMs());
            EXPECT_FALSE(host.TimerSet());
        }
    }
}

// --- stopping -----------------------------------------------------------------------------

TEST_F(RunTest, StopEndsARunQuietlyWhereverItIs) {
    struct Case {
        const char* name;
        bool udp;
        int ticks;  // fired before the stop; 0: before the first
    };
    for (Case c : {Case{"before the first tick", false, 0}, Case{"serial, mid-run", false, 6},
                   Case{"udp, mid-run", true, 6}}) {
        SCOPED_TRACE(c.name);
        serial = FakeSerialTransport{};
        host.ends.clear();
        udp.transport = udp.started = c.udp;
        StartJob(Job::SelectedItems, {0});  // group 0: the first frame on the first tick
        for (int i = 0; i < c.ticks; ++i) ASSERT_TRUE(loop.FireNextTimer());
        ASSERT_TRUE(run.Busy());
        EXPECT_EQ(c.ticks > 0, run.Exchange().AwaitingAnswer());

        run.Stop();
        EXPECT_FALSE(run.Busy());
        EXPECT_EQ(RunOutcome::Stopped, run.Outcome());
        EXPECT_FALSE(host.TimerSet());
        EXPECT_FALSE(serial.open);
        EXPECT_TRUE(host.EndedOnceAs(RunOutcome::Stopped));
        platform::BinaryFile probe;
        EXPECT_TRUE(probe.Open(imagePath, platform::BinaryFile::Mode::Read)) << "image closed";
        probe.Close();

        // Nothing more happens, whatever arrives, and stopping again changes nothing.
        const size_t sent = serial.writes.size() + udp.sent.size();
        udp.buffer = {10, 0, 0, 190, 0, 0, 0, 0, 0xFF, 0xFF, 0x06, 0xEA, 0x00, 0x00};
        run.OnTimer(Trigger::AnswerArrived);
        run.Stop();
        EXPECT_EQ(sent, serial.writes.size() + udp.sent.size());
        EXPECT_EQ(1u, host.ends.size());
        EXPECT_FALSE(loop.FireNextTimer());
    }
}

// --- over UDP ---------------------------------------------------------------------------

class UdpRunTest : public RunTest {
  protected:
    void SetUp() override {
        RunTest::SetUp();
        udp.transport = udp.started = true;
    }
    void Deliver(std::vector<uint8_t> answer) {
        std::vector<uint8_t> d = {10, 0, 0, 190, 0, 0, 0, 0};
        d.insert(d.end(), answer.begin(), answer.end());
        udp.buffer = d;
        run.OnTimer(Trigger::AnswerArrived);
    }
    std::vector<std::vector<uint8_t>> DataDatagrams() const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& d : udp.sent)
            if (d.size() > 13) out.push_back(d);
        return out;
    }
};

TEST_F(UdpRunTest, DatagramsDriveTheRunAndFramesTravelInTheEnvelope) {
    StartJob(Job::SelectedItems, {0});  // group 0: 6 + 48 + 384 + 6 + 1 bytes
    loop.FireNextTimer();               // the start tick sends the first frame
    const size_t planned = PlanFrames(GroupSet().set(0)).size();
    size_t answered = 0;
    // Entries follow each other without a tick, and the end comes with the last answer.
    while (run.Running() && answered < 50) {
        ASSERT_TRUE(run.Exchange().AwaitingAnswer());
        Deliver(Answer(0xEA));
        ++answered;
    }
    EXPECT_EQ(planned, answered);
    auto datagrams = DataDatagrams();
    ASSERT_EQ(planned, datagrams.size());
    const auto& first = datagrams[0];
    EXPECT_EQ(29u, first.size()) << "P-PWS: a 21-byte frame in a 29-byte datagram";
    EXPECT_EQ((std::vector<uint8_t>{192, 168, 1, 20, 0, 0, 0, 0, 0xFF, 0xFF, 0x1D, 0x6A}),
              std::vector<uint8_t>(first.begin(), first.begin() + 12));
    EXPECT_EQ(Checksum(std::span(first).first(28)), first[28]);
    EXPECT_EQ(RunOutcome::Done, host.ends.back().outcome);
    EXPECT_TRUE(host.EndedOnceAs(RunOutcome::Done));
}

TEST_F(UdpRunTest, ATickSoonAfterADatagramDrivenSendWaitsOutTheWaitInsteadOfResending) {
    StartJob(Job::SelectedItems, {0});
    loop.FireNextTimer();  // t=300: first frame; timer 1 due at 450
    loop.Advance(100);     // t=400: the answer arrives and the next frame goes out
    Deliver(Answer(0xEA));
    ASSERT_EQ(2u, DataDatagrams().size());
    EXPECT_EQ(300u, run.Pace().WaitMs()) << "three times the one answer time known";
    loop.Advance(50);  // t=450: a tick only 50 ms after that send
    EXPECT_EQ(2u, DataDatagrams().size()) << "no resend";
    EXPECT_EQ(250u, *loop.TimerPeriod(&host, 1)) << "re-armed for the rest of the wait";
    EXPECT_EQ(0, run.Exchange().Retries());
    loop.Advance(249);  // t=699: still within the wait
    EXPECT_EQ(2u, DataDatagrams().size());
    loop.Advance(1);  // t=700: a whole wait after the send, still no answer
    EXPECT_EQ(3u, DataDatagrams().size());
    EXPECT_EQ(DataDatagrams()[1], DataDatagrams()[2]);
    EXPECT_EQ(1, run.Exchange().Retries());
    EXPECT_EQ(500u, *loop.TimerPeriod(&host, 1));
}

// A datagram with no run at all is the write service's to drop (PanelWriter's tests).
TEST_F(UdpRunTest, RuntDatagramsChangeNothing) {
    StartJob(Job::SelectedItems, {15});  // group 15 alone: its frame goes on the start tick
    while (!run.Exchange().AwaitingAnswer()) ASSERT_TRUE(loop.FireNextTimer());
    ASSERT_EQ(1u, DataDatagrams().size());
    Deliver({0xFF, 0xFF, 0x06});  // too short to hold an answer code
    EXPECT_EQ(1u, udp.sent.size());
    EXPECT_TRUE(run.Exchange().AwaitingAnswer());
    EXPECT_EQ(0, run.Exchange().Retries());
    Deliver(Answer(0xF1, 0xAB, 0xCD));
    ASSERT_EQ(2u, udp.sent.size());
    const auto& reply = udp.sent[1];
    ASSERT_EQ(13u, reply.size());
    EXPECT_EQ(13, reply[10]);
    EXPECT_EQ(0xAB, reply[8]);
    EXPECT_EQ(0xCD, reply[9]);
    EXPECT_EQ(0x7C, reply[11]);

    // Four answer bytes reach the code: that is an answer, whatever else is missing.
    Deliver({0xFF, 0xFF, 0x06, 0xEA});
    EXPECT_FALSE(run.Exchange().AwaitingAnswer());
}

TEST_F(UdpRunTest, TenTicksWithoutAnswerFailTheRun) {
    StartJob(Job::SelectedItems, {15});
    TickUntilIdle();
    EXPECT_EQ(size_t(FrameExchange::kMaxLooks), DataDatagrams().size());
    EXPECT_TRUE(host.EndedOnceAs(RunOutcome::Failed, RunFailure::NoAnswer));
}

}  // namespace
