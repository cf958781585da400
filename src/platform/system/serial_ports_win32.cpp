#include <map>
#include <string>
#include <vector>
#include <windows.h>

#include "platform/system/serial_ports.h"
// After windows.h, which they need.
#include <devguid.h>
#include <setupapi.h>

namespace platform {

namespace {

std::string Utf8FromWide(const std::wstring& wide) {
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                            nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                              bytes, nullptr, nullptr);
    }
    return utf8;
}

// COMn → the name Device Manager shows for it ("USB-SERIAL CH340 (COM5)"), from the
// system's list of ports that are plugged in.
std::map<std::wstring, std::wstring> FriendlyNames() {
    std::map<std::wstring, std::wstring> names;
    HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return names;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) continue;
        wchar_t port[64] = {};
        DWORD size = sizeof port - sizeof(wchar_t);
        DWORD type = 0;
        const bool named =
            ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(port),
                               &size) == ERROR_SUCCESS &&
            type == REG_SZ;
        ::RegCloseKey(key);
        if (!named) continue;
        wchar_t friendly[256] = {};
        if (::SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, nullptr,
                                                reinterpret_cast<BYTE*>(friendly),
                                                sizeof friendly - sizeof(wchar_t), nullptr)) {
            names[port] = friendly;
        }
    }
    ::SetupDiDestroyDeviceInfoList(set);
    return names;
}

// "USB-SERIAL CH340 (COM5)" without the port it names, which the entry shows first.
std::wstring WithoutPort(std::wstring friendly, const std::wstring& port) {
    const std::wstring suffix = L" (" + port + L")";
    if (friendly.size() > suffix.size() &&
        friendly.compare(friendly.size() - suffix.size(), suffix.size(), suffix) == 0) {
        friendly.resize(friendly.size() - suffix.size());
    }
    return friendly;
}

}  // namespace

// Windows names its serial ports COM1, COM2 …; the ones the system knows of are those
// with a DOS device name, shown with what Device Manager calls them (a USB adapter's
// maker and model). The roots name folders of a POSIX system and mean nothing here.
std::vector<SerialPortInfo> ListSerialPorts(const SerialScanRoots&) {
    const std::map<std::wstring, std::wstring> friendly = FriendlyNames();
    std::vector<SerialPortInfo> ports;
    wchar_t target[512];
    for (int n = 1; n <= 64; ++n) {
        const std::wstring name = L"COM" + std::to_wstring(n);
        if (::QueryDosDeviceW(name.c_str(), target, 512) == 0) continue;
        SerialPortInfo info;
        info.device = "COM" + std::to_string(n);
        info.display = info.device;
        if (auto it = friendly.find(name); it != friendly.end()) {
            const std::wstring text = WithoutPort(it->second, name);
            if (!text.empty()) info.display += " — " + Utf8FromWide(text);
        }
        ports.push_back(info);
    }
    return ports;
}

bool SerialDeviceThere(const std::string& device) {
    if (device.empty()) return false;
    std::string name = device;
    if (name.rfind("\\\\.\\", 0) == 0) name = name.substr(4);  // \\.\COM10
    const bool com = name.size() > 3 && (name.rfind("COM", 0) == 0 || name.rfind("com", 0) == 0) &&
                     name.find_first_not_of("0123456789", 3) == std::string::npos;
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(),
                              length);
    }
    if (com) {
        wchar_t target[512];
        return ::QueryDosDeviceW(wide.c_str(), target, 512) != 0;
    }
    return ::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// COMn is already the name Windows keeps for the adapter across replugs (it remembers the
// number per device), so there is nothing to look up.
std::string StableSerialDevice(const std::string& device, const std::string&) { return device; }

}  // namespace platform
