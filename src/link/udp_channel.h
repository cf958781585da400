#pragma once
// The UDP link to a panel on the network: started by the write service (启动IP, or the
// command line's options) with the panel's address and the two ports, after which every
// write run goes over it. Each datagram from the panel is kept in the receive buffer and
// handed on at once, so the run advances as soon as the answer is there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "link/download_frame.h"
#include "model/text_rules.h"
#include "platform/system/datagram_socket.h"

namespace platform {
class EventLoop;
}

namespace panel_link {

inline constexpr size_t kReceiveBufferSize = 256;
// A datagram is taken up to this length; the rest of a longer one is lost.
inline constexpr size_t kMaxReceiveLength = 254;

inline constexpr const char* kSourcePortMessage = "UDP源端口号超限!";
inline constexpr const char* kDestinationPortMessage = "UDP目的端口号超限!";
inline constexpr const char* kDeviceAddressMessage = "设备IP地址错误!";
inline constexpr const char* kSourcePortBusyMessage = "UDP源端口被其他应用程序占用!";
// What follows it when the port was chosen: 0 lets the system take a free one.
inline constexpr const char* kSourcePortZeroHint = "可换一个源端口，或填 0 由系统选择空闲端口。";
inline constexpr const char* kLocalAddressMessage = "无法确定本机IP地址!请检查网络连接";

// First octet in bits 0 to 7, fourth in bits 24 to 31.
uint32_t PackIpv4(const model::Ipv4Octets& octets);
model::Ipv4Octets UnpackIpv4(uint32_t packed);
// 127.0.0.0/8.
bool IsLoopbackIpv4(const model::Ipv4Octets& octets);

// Which of the PC's addresses goes into the envelope. routed is the address the system
// sends from toward the panel, when it could tell; it is taken whenever it is a usable
// address, loopback included (a panel on loopback is answered from loopback). Otherwise
// the first of hostNameAddresses that is neither loopback nor 0.0.0.0: the host name of
// many systems also names 127.0.1.1, which no panel elsewhere can answer. Texts that are
// not addresses are passed over. Plain decimal dotted text, or nullopt when none will do.
std::optional<std::string> ChooseLocalAddress(const std::optional<std::string>& routed,
                                              const std::vector<std::string>& hostNameAddresses);
// The PC's own address toward the panel at panel:port, as ChooseLocalAddress picks it
// from the system's route and this host's name.
std::optional<std::string> LookUpLocalAddress(const model::Ipv4Octets& panel, uint16_t port);

struct UdpLinkState {
    bool udpTransport = false;  // runs go over UDP; never cleared once set
    bool udpStarted = false;    // the socket is open
    std::string localAddressText;
    model::Ipv4Octets localAddress{};  // zeros until first found
    uint32_t deviceAddress = 0;
    std::string deviceAddressText;  // as typed
    uint32_t sourcePort = 0;
    uint32_t destinationPort = 0;
    // The last datagram taken from the panel; bytes past receivedLength are zero.
    std::array<uint8_t, kReceiveBufferSize> receiveBuffer{};
    size_t receivedLength = 0;
};

class UdpChannel;

class PanelDatagramSocket : public platform::DatagramSocket {
  public:
    explicit PanelDatagramSocket(UdpChannel& channel) : channel_(channel) {}

  protected:
    void OnReceive() override;

  private:
    UdpChannel& channel_;
};

// The line a UDP link starts on: the panel's address and the two ports.
struct UdpLine {
    model::Ipv4Octets device{};
    std::string deviceText;  // as typed, shown again as it was; empty: written out
    uint16_t destinationPort = 0;
    uint16_t sourcePort = 0;  // 0: any free port
};

// The line the three texts name (the window's fields, the command line's options), or
// the message that refuses them: the source port is looked at first, then the
// destination port, then the address. The port rule lets through 65536 to 99999, which
// name no UDP port: they are refused like a malformed text instead of being cut down to
// some other port.
std::variant<UdpLine, std::string> ParseUdpLine(std::string_view sourcePortText,
                                                std::string_view destinationPortText,
                                                std::string_view deviceAddressText);

struct UdpStartResult {
    bool started = false;
    std::string message;  // the message box text when not started
};

class UdpChannel {
  public:
    UdpChannel() = default;
    UdpChannel(const UdpChannel&) = delete;
    UdpChannel& operator=(const UdpChannel&) = delete;

    // The start button: checks the three edit texts, finds the PC's address toward the
    // panel and opens the socket on the source port. A start that stops at a message
    // changes neither flag nor the link's addresses and ports, so a link already started
    // goes on as it was; the caller shows the message, or disables the link's controls on
    // success. Starting a started link replaces its socket: datagrams to the old source
    // port are no longer received.
    UdpStartResult Start(std::string_view sourcePortText, std::string_view destinationPortText,
                         std::string_view deviceAddressText, platform::EventLoop& loop);
    // The same start on a line already read.
    UdpStartResult Start(const UdpLine& line, platform::EventLoop& loop);
    // Closes the socket and clears udpStarted; udpTransport stays.
    void Close();

    // Sends bytes to the panel's address and destination port. The address is the one
    // parsed from the typed text, written out in decimal, so that leading zeros in what
    // the installer typed are never read as octal. Bytes sent, or -1.
    int SendToPanel(std::span<const uint8_t> bytes);

    // The receive path once the socket has handed over a datagram: taken only from the
    // panel's address and its destination port, stored, and announced through
    // onDatagram. False when dropped. Only the panel's own socket can send from that
    // address and port; any other port of the panel's address may be another program on
    // its host (or one that forges its address), and nothing in a datagram tells the
    // panel's answers from such a program's, which can send accepting answers into a
    // run at any moment. A port learned from a first answer can be taught by whoever
    // answers first, so no port is learned: a panel that answers from another port than
    // the one it is sent to gets no answer through, and its runs fail (通讯失败!) instead
    // of counting answers that may not be its own.
    bool TakeDatagram(std::string_view senderAddress, uint16_t senderPort,
                      std::span<const uint8_t> bytes);
    // Exactly the bytes of the last datagram taken, never stale bytes of an earlier one.
    std::span<const uint8_t> ReceivedDatagram() const {
        return std::span<const uint8_t>(state_.receiveBuffer).first(state_.receivedLength);
    }
    // Forgets the last datagram, so the same answer is not looked at twice.
    void ClearReceived();

    const UdpLinkState& State() const { return state_; }
    // The port the socket is bound to (the chosen one after a source port of 0); 0 when
    // closed.
    uint16_t BoundPort() const { return socket_.LocalPort(); }

    // Called after each datagram taken; the write service steps its run from here.
    std::function<void()> onDatagram;
    // How Start finds the PC's own address toward the panel's address and destination
    // port; replaceable so a test can choose the answer.
    std::function<std::optional<std::string>(const model::Ipv4Octets& panel, uint16_t port)>
        lookUpLocalAddress = LookUpLocalAddress;

  private:
    UdpLinkState state_;
    PanelDatagramSocket socket_{*this};
};

}  // namespace panel_link
