// The OS half of finding ports: sysfs for the ttys and their USB devices, /dev for the
// nodes and udev's stable names.

#include <filesystem>
#include <fstream>
#include <linux/serial.h>
#include <map>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/system/serial_ports.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// tty name → its link under <dev>/serial/by-id.
std::map<std::string, std::string> StableNames(const std::string& devRoot) {
    std::map<std::string, std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(devRoot + "/serial/by-id", ec)) {
        const fs::path target = fs::read_symlink(entry.path(), ec);
        if (ec) continue;
        names.emplace(target.filename().string(), entry.path().string());
    }
    return names;
}

// A UART whose type the driver reports as unknown is a node with nothing behind it.
// Only a node that opens as a tty can say; one that cannot is taken at sysfs's word.
bool UartAnswers(const fs::path& node) {
    const int fd = ::open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return true;
    serial_struct info{};
    const bool unknown = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN;
    ::close(fd);
    return !unknown;
}

// The USB device is the first directory above the tty's device that has a product or
// maker: one level up for ttyACM (the interface), two for ttyUSB (port, interface).
void ReadUsbDescription(const fs::path& deviceLink, SerialTtyFacts& f) {
    std::error_code ec;
    fs::path dir = fs::canonical(deviceLink, ec);
    if (ec) return;
    for (int level = 0; level < 4 && dir.has_relative_path(); ++level) {
        if (fs::exists(dir / "product", ec) || fs::exists(dir / "manufacturer", ec)) {
            f.manufacturer = FirstLine(dir / "manufacturer");
            f.product = FirstLine(dir / "product");
            f.serial = FirstLine(dir / "serial");
            return;
        }
        dir = dir.parent_path();
    }
}

}  // namespace

bool SerialDeviceThere(const std::string& device) {
    std::error_code ec;
    return !device.empty() && fs::exists(device, ec);
}

std::string StableSerialDevice(const std::string& device, const std::string& byIdFolder) {
    std::error_code ec;
    const fs::path node = fs::canonical(device, ec);
    if (ec) return device;
    std::string first;
    for (const auto& entry : fs::directory_iterator(byIdFolder, ec)) {
        std::error_code linkError;
        if (fs::canonical(entry.path(), linkError) != node || linkError) continue;
        const std::string name = entry.path().string();
        if (first.empty() || name < first) first = name;
    }
    return first.empty() ? device : first;
}

std::vector<SerialPortInfo> ListSerialPorts(const SerialScanRoots& roots) {
    const auto stable = StableNames(roots.dev);
    std::vector<SerialTtyFacts> facts;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(roots.sys + "/class/tty", ec)) {
        SerialTtyFacts f;
        f.name = entry.path().filename().string();
        if (!IsSerialTtyName(f.name)) continue;
        const fs::path node = fs::path(roots.dev) / f.name;
        if (!fs::exists(node, ec)) continue;
        const fs::path device = entry.path() / "device";
        if (f.name.starts_with("ttyS")) {
            f.hasUart = fs::exists(device / "driver", ec) && UartAnswers(node);
        } else {
            ReadUsbDescription(device, f);
        }
        if (auto it = stable.find(f.name); it != stable.end()) f.stablePath = it->second;
        facts.push_back(std::move(f));
    }
    return DescribeSerialPorts(std::move(facts), roots.dev);
}

}  // namespace platform
