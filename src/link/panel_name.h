#pragma once
// How a panel is named by the line that reaches it: "udp 10.0.0.190:4017" (its address
// and port), "serial /dev/serial/by-id/usb-FTDI_…-port0" (the device it was reached
// through, by the adapter's stable name where the system gives one, else as
// "serial /dev/ttyS0"). The panel record keeps this name, the window compares it before a
// write, the command line names a panel by it to forget, and a site's panel is read back
// from it (download/site_panel.h): all spell it here.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system/serial_ports.h"

namespace panel_link {

inline constexpr std::string_view kUdpPanelPrefix = "udp ";
inline constexpr std::string_view kSerialPanelPrefix = "serial ";

// addressText as typed: a well-formed address is written in plain dotted decimal
// ("010.0.0.1" and "10.0.0.1" name one panel), anything else as it is.
std::string UdpPanelName(std::string_view addressText, uint32_t port);
// device by its stable name (platform::StableSerialDevice) when one under byIdFolder
// resolves to it: a USB adapter plugged back in as another ttyUSB is the same line, so
// its record and a write left unfinished are still the panel's.
std::string SerialPanelName(std::string_view device,
                            const std::string& byIdFolder = platform::kSerialByIdFolder);

// A panel as its line names it: the name's text exactly as it was written (the record, the
// index and every message keep and show these bytes), and what the text says, read here
// once: the line, and the address and port or the device.
class PanelId {
  public:
    enum class Line { None, Udp, Serial };

    PanelId() = default;
    // The panel text names. The text is kept as it is; Line::None for anything that is no
    // panel's name (empty, another line, a malformed address or a port beyond 65534).
    static PanelId Parse(std::string_view text);
    // The panel a line reaches, named as UdpPanelName and SerialPanelName name it.
    static PanelId Udp(std::string_view addressText, uint32_t port);
    static PanelId Serial(std::string_view device,
                          const std::string& byIdFolder = platform::kSerialByIdFolder);

    const std::string& Text() const { return text_; }
    bool Empty() const { return text_.empty(); }
    Line LineKind() const { return line_; }
    bool Known() const { return line_ != Line::None; }
    // Udp: the address as plain dotted text and the port; Serial: the device.
    const std::string& Address() const { return address_; }
    uint16_t Port() const { return port_; }
    const std::string& Device() const { return device_; }

    // One panel is one name: two texts that differ are two panels (as the record has it).
    friend bool operator==(const PanelId& a, const PanelId& b) { return a.text_ == b.text_; }

  private:
    std::string text_;
    Line line_ = Line::None;
    std::string address_;
    uint16_t port_ = 0;
    std::string device_;
};

}  // namespace panel_link
