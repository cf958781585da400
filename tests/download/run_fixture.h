#pragma once
// In-memory transports and a host on the headless loop's injected clock, so a run's
// tick sequence can be asserted step by step.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "download/download_run.h"
#include "platform/headless/headless_backend.h"

namespace testing_run {

inline std::vector<uint8_t> Answer(uint8_t code, uint8_t b0 = 0xFF, uint8_t b1 = 0xFF) {
    std::vector<uint8_t> a = {b0, b1, 0x06, code, 0x00};
    a.push_back(Checksum(a));
    return a;
}

class FakeSerial : public SerialLine {
  public:
    bool openResult = true;
    bool open = false;
    int opens = 0;
    int lastPort = -1;
    std::vector<std::vector<uint8_t>> writes;
    std::deque<uint8_t> incoming;
    // How the simulated panel answers each data frame written (nullopt: silence).
    std::function<std::optional<std::vector<uint8_t>>(const std::vector<uint8_t>&)> panel;
    // Sees every write, reply frames included, for a panel that answers later.
    std::function<void(const std::vector<uint8_t>&)> onWrite;

    bool Open(int port, int baud) override {
        ++opens;
        lastPort = port;
        open = openResult;
        return openResult;
    }
    bool Close() override {
        open = false;
        return true;
    }
    int Write(const uint8_t* data, int count) override {
        if (!open) return 0;
        writes.emplace_back(data, data + count);
        if (onWrite) onWrite(writes.back());
        if (panel && count > 5) {
            if (auto a = panel(writes.back()))
                incoming.insert(incoming.end(), a->begin(), a->end());
        }
        return count;
    }
    int Read(uint8_t* buffer, int limit) override {
        if (!open) return 0;
        int n = 0;
        while (n < limit && !incoming.empty()) {
            buffer[n++] = incoming.front();
            incoming.pop_front();
        }
        return n;
    }
    std::vector<std::vector<uint8_t>> DataFrames() const {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& w : writes)
            if (w.size() > 5) out.push_back(w);
        return out;
    }
};

class FakeUdp : public UdpLink {
  public:
    bool transport = false;
    bool started = false;
    Ipv4Octets local{192, 168, 1, 20};
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint8_t> buffer;
    // Sees every datagram sent, for a panel that answers later.
    std::function<void(const std::vector<uint8_t>&)> onSend;

    bool IsTransport() const override { return transport; }
    bool IsStarted() const override { return started; }
    Ipv4Octets LocalAddress() const override { return local; }
    void Send(std::span<const uint8_t> d) override {
        sent.emplace_back(d.begin(), d.end());
        if (onSend) onSend(sent.back());
    }
    std::vector<uint8_t> TakeDatagram() override { return std::exchange(buffer, {}); }
    void BeginRun() override { ++runsBegun; }
    int runsBegun = 0;
};

class FakeHost : public RunHost {
  public:
    explicit FakeHost(platform::HeadlessEventLoop& loop) : loop_(loop) {}
    DownloadRun* run = nullptr;
    std::vector<std::string> statuses;
    std::vector<std::string> messages;
    std::vector<bool> enables;  // the failed flag of every EnableMainControls
    std::vector<unsigned> periods;
    int comIndex = 0;
    int ticks = 0;

    void SetRunTimer(unsigned ms) override {
        periods.push_back(ms);
        loop_.SetTimer(this, 1, ms, [this] {
            ++ticks;
            run->OnTimer(1);
        });
    }
    void KillRunTimer() override { loop_.KillTimer(this, 1); }
    void ShowStatus(const std::string& t) override { statuses.push_back(t); }
    void ShowMessage(const std::string& t) override { messages.push_back(t); }
    void EnableMainControls(bool failed) override { enables.push_back(failed); }
    int SelectedComIndex() const override { return comIndex; }
    int64_t NowMs() const override { return loop_.NowMs(); }
    bool TimerSet() const { return loop_.HasTimer(this, 1); }

  private:
    platform::HeadlessEventLoop& loop_;
};

}  // namespace testing_run
