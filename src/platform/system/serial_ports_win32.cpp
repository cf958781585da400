#include "platform/system/serial_ports.h"

#include <string>
#include <vector>

#include <windows.h>

namespace platform {

// Windows names its serial ports COM1, COM2 …; the ones the system knows of are those
// with a DOS device name. The roots name folders of a POSIX system and mean nothing here.
std::vector<SerialPortInfo> ListSerialPorts(const SerialScanRoots&) {
    std::vector<SerialPortInfo> ports;
    wchar_t target[512];
    for (int n = 1; n <= 64; ++n) {
        const std::wstring name = L"COM" + std::to_wstring(n);
        if (::QueryDosDeviceW(name.c_str(), target, 512) == 0) continue;
        SerialPortInfo info;
        info.device = "COM" + std::to_string(n);
        info.display = info.device;
        ports.push_back(info);
    }
    return ports;
}

// COMn is already the name Windows keeps for the adapter across replugs (it remembers the
// number per device), so there is nothing to look up.
std::string StableSerialDevice(const std::string& device, const std::string&) { return device; }

}  // namespace platform
