#include "link/udp_transport.h"

#include "link/download_frame.h"
#include "link/panel_name.h"
#include "link/udp_channel.h"
#include "model/text_rules.h"

namespace panel_link {

std::string UdpTransport::Open() {
    return channel_.State().udpStarted ? std::string() : kNotStartedMessage;
}

void UdpTransport::BeginRun() {}

void UdpTransport::Send(std::span<const uint8_t> frame) {
    channel_.SendToPanel(WrapForUdp(frame, channel_.State().localAddress));
}

std::vector<uint8_t> UdpTransport::TakeAnswer() {
    const std::span<const uint8_t> answer = AnswerInDatagram(channel_.ReceivedDatagram());
    // Copied before the clear, which zeroes the buffer the span looks into.
    std::vector<uint8_t> bytes(answer.begin(), answer.end());
    channel_.ClearReceived();
    return bytes;
}

// The code sits at index kAnswerCodeOffset, so holding it takes one byte more.
size_t UdpTransport::MinAnswerLength() const { return kAnswerCodeOffset + 1; }

PanelId UdpTransport::PanelName() const {
    const UdpLinkState& state = channel_.State();
    return PanelId::Udp(state.deviceAddressText, state.destinationPort);
}

}  // namespace panel_link
