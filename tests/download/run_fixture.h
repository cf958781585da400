#pragma once
// In-memory transports and a host on the headless loop's injected clock, so a run's
// tick sequence can be asserted step by step.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "download/download_run.h"
#include "link/serial_transport.h"
#include "link/udp_transport.h"
#include "platform/headless/headless_backend.h"

using namespace model;
using namespace panel_link;
using namespace download;

namespace testing_run {

using Trigger = DownloadRun::Trigger;

inline std::vector<uint8_t> Answer(uint8_t code, uint8_t b0 = 0xFF, uint8_t b1 = 0xFF) {
    std::vector<uint8_t> a = {b0, b1, 0x06, code, 0x00};
    a.push_back(Checksum(a));
    return a;
}

// The serial transport over an in-memory line: what the run writes is kept, what the
// panel answers waits in incoming, and answers are read as the serial transport reads them.
class FakeSerialTransport : public Transport {
  public:
    bool openResult = true;
    bool open = false;
    int opens = 0;
    std::vector<std::vector<uint8_t>> writes;
    std::deque<uint8_t> incoming;
    // How the simulated panel answers each data frame written (nullopt: silence).
    std::function<std::optional<std::vector<uint8_t>>(const std::vector<uint8_t>&)> panel;
    // Sees every write, reply frames included, for a panel that answers later.
    std::function<void(const std::vector<uint8_t>&)> onWrite;

    std::string Open() override {
        ++opens;
        open = openResult;
        return openResult ? std::string() : SerialTransport::kOpenFailedMessage;
    }
    void BeginRun() override {}
    void Send(std::span<const uint8_t> frame) override {
        if (!open) return;
        writes.emplace_back(frame.begin(), frame.end());
        if (onWrite) onWrite(writes.back());
        if (panel && frame.size() > kReplyFrameLength) {
            if (auto a = panel(writes.back()))
                incoming.insert(incoming.end(), a->begin(), a->end());
        }
    }
    std::vector<uint8_t> TakeAnswer() override {
        std::vector<uint8_t> answer = Take(static_cast<size_t>(SerialTransport::kAnswerLimit));
        if (answer.size() == static_cast<size_t>(SerialTransport::kAnswerLimit)) {
            Take(static_cast<size_t>(SerialTransport::kDrainLimit));
        }
        if (!SerialAnswerIsWhole(answer)) return {};
        answer.resize(answer[kFrameLengthOffset]);
        return answer;
    }
    void Close() override { open = false; }
    size_t MinAnswerLength() const override { return kMinAnswerLength; }
    bool TickMayTakeAnswer() const override { return true; }
    bool AnswerDrivenSendSetsTimeout() const override { return true; }
    // A 9600-baud line, ten bits a byte.
    unsigned LineMs(size_t count) const override {
        return static_cast<unsigned>((count * 10 * 1000 + 9599) / 9600);
    }
    unsigned CopyWindowMs() const override { return 0; }

    std::vector<std::vector<uint8_t>> DataFrames() const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& w : writes)
            if (w.size() > kReplyFrameLength) out.push_back(w);
        return out;
    }

  private:
    std::vector<uint8_t> Take(size_t limit) {
        std::vector<uint8_t> bytes;
        while (open && bytes.size() < limit && !incoming.empty()) {
            bytes.push_back(incoming.front());
            incoming.pop_front();
        }
        return bytes;
    }
};

// The UDP transport over an in-memory link: datagrams sent in the envelope are kept, and
// buffer holds the datagram the panel sent last, envelope included.
class FakeUdpTransport : public Transport {
  public:
    bool transport = false;  // the main window has chosen UDP
    bool started = false;
    Ipv4Octets local{192, 168, 1, 20};
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint8_t> buffer;
    int runsBegun = 0;
    // Sees every datagram sent, for a panel that answers later.
    std::function<void(const std::vector<uint8_t>&)> onSend;

    std::string Open() override {
        return started ? std::string() : UdpTransport::kNotStartedMessage;
    }
    void BeginRun() override { ++runsBegun; }
    void Send(std::span<const uint8_t> frame) override {
        sent.push_back(WrapForUdp(frame, local));
        if (onSend) onSend(sent.back());
    }
    std::vector<uint8_t> TakeAnswer() override {
        const std::vector<uint8_t> datagram = std::exchange(buffer, {});
        const std::span<const uint8_t> answer = AnswerInDatagram(datagram);
        return std::vector<uint8_t>(answer.begin(), answer.end());
    }
    void Close() override {}
    size_t MinAnswerLength() const override { return kAnswerCodeOffset + 1; }
    bool TickMayTakeAnswer() const override { return false; }
    bool AnswerDrivenSendSetsTimeout() const override { return false; }
    unsigned LineMs(size_t) const override { return 0; }
    // The real link's window when a test wants copies looked after; 0 keeps a test's
    // answers, all given at the moment of their send, from holding every next frame.
    unsigned copyWindowMs = 0;
    unsigned CopyWindowMs() const override { return copyWindowMs; }
};

// The run's clock on the headless loop, and what the run tells as it goes.
class FakeHost : public RunClock, public RunEvents {
  public:
    explicit FakeHost(platform::HeadlessEventLoop& loop) : loop_(loop) {}
    DownloadRun* run = nullptr;
    FakeSerialTransport* serial = nullptr;
    FakeUdpTransport* udp = nullptr;  // the transport while udp->transport is set
    std::vector<std::string> statuses;  // the status code of every frame going out
    std::vector<RunEnd> ends;
    std::vector<unsigned> periods;
    int ticks = 0;

    // RunClock
    void WakeIn(unsigned ms) override {
        periods.push_back(ms);
        loop_.SetTimer(this, 1, ms, [this] {
            ++ticks;
            run->OnTimer(Trigger::Tick);
        });
    }
    void Cancel() override { loop_.KillTimer(this, 1); }
    int64_t NowMs() const override { return loop_.NowMs(); }
    // RunEvents
    void FrameGoing(const RunStatus& status) override { statuses.push_back(StatusCode(status)); }
    void RunEnded(const RunEnd& end) override { ends.push_back(end); }

    // The line a job is marked for: UDP while udp->transport is set, else the serial one.
    Transport& Line() {
        if (udp && udp->transport) return *udp;
        return *serial;
    }
    bool TimerSet() const { return loop_.HasTimer(this, 1); }
    std::vector<RunOutcome> Outcomes() const {
        std::vector<RunOutcome> outcomes;
        for (const RunEnd& e : ends) outcomes.push_back(e.outcome);
        return outcomes;
    }
    // The run ended once, as outcome, for failure.
    bool EndedOnceAs(RunOutcome outcome, RunFailure failure = RunFailure::None) const {
        return ends.size() == 1 && ends[0].outcome == outcome && ends[0].failure == failure;
    }

  private:
    platform::HeadlessEventLoop& loop_;
};

}  // namespace testing_run
