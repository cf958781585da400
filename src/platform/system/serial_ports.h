#pragma once
// The serial devices this machine has, for the port box: USB adapters under the stable
// names udev gives them, and the built-in UARTs that really exist. The pure half turns
// what was found into sorted entries with their display text; the OS half reads /dev and
// sysfs, both taken as roots so a fake tree can stand in for them.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct SerialPortInfo {
    std::string device;      // the kernel's node, e.g. /dev/ttyUSB0
    std::string display;     // e.g. "/dev/ttyUSB0 — FTDI FT232R USB UART (A50285BI)"
    std::string stablePath;  // /dev/serial/by-id/…, empty when udev gives none

    // The stable name outlives a replug that hands the adapter another ttyUSB number.
    const std::string& PathToOpen() const { return stablePath.empty() ? device : stablePath; }
};

// What the OS half found out about one tty.
struct SerialTtyFacts {
    std::string name;  // ttyUSB0, ttyACM1, ttyS0
    // A ttyS is listed only when a UART answers behind it; the kernel makes ttyS nodes
    // for ports that are not there.
    bool hasUart = true;
    std::string manufacturer;  // of the USB device, empty when not USB
    std::string product;
    std::string serial;
    std::string stablePath;
};

// ttyUSB<n>, ttyACM<n> and ttyS<n>: the names that can be a serial port.
bool IsSerialTtyName(std::string_view name);

// USB adapters first (ttyUSB, then ttyACM), then the UARTs, each in number order;
// ttyS without a UART and names that are no serial port are left out. devRoot is where
// the nodes live ("/dev").
std::vector<SerialPortInfo> DescribeSerialPorts(std::vector<SerialTtyFacts> facts,
                                                const std::string& devRoot);

struct SerialScanRoots {
    std::string dev = "/dev";
    std::string sys = "/sys";
};

// Where udev gives each USB serial adapter a name made of its maker, model and serial
// number, the same whichever ttyUSB number it is plugged in under.
inline constexpr const char* kSerialByIdFolder = "/dev/serial/by-id";

// The name under byIdFolder that resolves to the same node as device (the first in name
// order when several do, whichever of them device is), or device unchanged when none does:
// a built-in UART, a pseudo-terminal, a folder that is missing, a system that gives no
// such names.
std::string StableSerialDevice(const std::string& device,
                               const std::string& byIdFolder = kSerialByIdFolder);

// The found ports less those that fixed entries of the port box already open (its COM1
// to COM8: /dev/ttyS0 or a found COM1 is not listed a second time).
std::vector<SerialPortInfo> PortsBesides(std::vector<SerialPortInfo> found,
                                         const std::vector<std::string>& fixedDevices);

// Whether this machine has the port device names: one of those found (by its node or its
// stable name); a built-in UART (ttyS) or a COMn that was not found has nothing behind it;
// any other device (a PANEL_COMn adapter or pseudo-terminal) when its node is there.
bool PortPresent(const std::string& device, const std::vector<SerialPortInfo>& found);
// Whether anything at all stands at device's name, as the system names serial devices (a
// node under /dev, a pseudo-terminal; COMn on Windows, which is no file): a write to a
// name with nothing behind it is refused before anything else is asked.
bool SerialDeviceThere(const std::string& device);
// Beside a port the machine does not have, in the port box's label.
inline constexpr const char* kMissingPortMark = "（未找到）";

// Reads <sys>/class/tty, <dev>/serial/by-id and the USB descriptions; a tty whose node
// is missing under <dev> is not listed. Nothing found, or nothing readable, is an empty
// list.
std::vector<SerialPortInfo> ListSerialPorts(const SerialScanRoots& roots = {});

}  // namespace platform
