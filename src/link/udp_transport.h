#pragma once
// A run's transport over the started UDP link: frames travel in the envelope with the
// PC's address, answers are the datagrams the panel sent, envelope stripped.

#include "link/transport.h"

namespace panel_link {

class UdpChannel;

class UdpTransport : public Transport {
  public:
    static constexpr const char* kNotStartedMessage = "请先按启动IP";

    explicit UdpTransport(UdpChannel& channel) : channel_(channel) {}

    // The link is started before a run (启动IP, the command line's options), never by one:
    // without it, the message
    // that asks for the start.
    std::string Open() override;
    void BeginRun() override;
    void Send(std::span<const uint8_t> frame) override;
    // The answer in the last datagram taken, which is forgotten.
    std::vector<uint8_t> TakeAnswer() override;
    // The link stays started for the next run.
    void Close() override {}

    // Answer bytes up to the code; one that holds the code is looked at, whatever its
    // length byte claims.
    size_t MinAnswerLength() const override;
    bool TickMayTakeAnswer() const override { return false; }
    bool AnswerDrivenSendSetsTimeout() const override { return false; }
    unsigned LineMs(size_t count) const override { return 0; }
    // Datagrams may come twice. A copy made on the way (a switch, a radio link resending,
    // a relay) follows its first within a few milliseconds; this is the window the
    // exchange gives copies, and on a link whose answers come sooner than it the price
    // of each frame.
    static constexpr unsigned kCopyWindowMs = 10;
    unsigned CopyWindowMs() const override { return kCopyWindowMs; }
    // The panel's address as the network writes it, and its destination port.
    PanelId PanelName() const override;

  private:
    UdpChannel& channel_;
};

}  // namespace panel_link
