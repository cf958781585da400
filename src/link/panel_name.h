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

}  // namespace panel_link
