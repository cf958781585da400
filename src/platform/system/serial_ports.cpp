// The pure half of finding ports: which names count, their order and their text.

#include "platform/system/serial_ports.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "platform/system/folders.h"

namespace platform {
namespace {

// A name's position here is its rank in SortKey, so reordering the entries reorders the port list.
// No entry is a prefix of another, so a name matches one family at most.
constexpr std::string_view kFamilies[] = {"ttyUSB", "ttyACM", "ttyS"};

// The family's rank and the number after it, or rank -1 for a name that is no port.
std::pair<int, uint64_t> SortKey(std::string_view name) {
    // ttyUSB10 gives {0, 10} and ttyUSB2 gives {0, 2}, so number order holds where text order
    // would put 10 first. A bare "ttyS" has no digits and "ttySAC0" has letters after the family,
    // so both give rank -1.
    for (int rank = 0; rank < static_cast<int>(std::size(kFamilies)); ++rank) {
        const std::string_view family = kFamilies[rank];
        if (!name.starts_with(family)) continue;
        const std::string_view digits = name.substr(family.size());
        if (digits.empty() || digits.size() > 9) return {-1, 0};
        uint64_t number = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return {-1, 0};
            number = number * 10 + static_cast<uint64_t>(c - '0');
        }
        return {rank, number};
    }
    return {-1, 0};
}

// "FTDI FT232R USB UART (A50285BI)": a product that already starts with its maker's
// name is not given it twice.
std::string UsbText(const SerialTtyFacts& f) {
    std::string text = f.manufacturer;
    if (!f.product.empty()) {
        // Maker "FTDI" with product "FTDI FT232R" gives just the product. The comparison is
        // case-sensitive, so maker "ftdi" would be kept in front.
        if (text.empty() || f.product.starts_with(text)) {
            text = f.product;
        } else {
            text += " " + f.product;
        }
    }
    if (!f.serial.empty()) text += (text.empty() ? "" : " ") + ("(" + f.serial + ")");
    return text;
}

}  // namespace

bool IsSerialTtyName(std::string_view name) { return SortKey(name).first >= 0; }

std::vector<SerialPortInfo> PortsBesides(std::vector<SerialPortInfo> found,
                                         const std::vector<std::string>& fixedDevices) {
    std::erase_if(found, [&fixedDevices](const SerialPortInfo& port) {
        return std::any_of(fixedDevices.begin(), fixedDevices.end(), [&port](const auto& d) {
            return d == port.device || d == port.stablePath;
        });
    });
    return found;
}

bool PortPresent(const std::string& device, const std::vector<SerialPortInfo>& found) {
    if (device.empty()) return false;
    for (const SerialPortInfo& port : found) {
        if (device == port.device || device == port.stablePath) return true;
    }
    // Devices in found have already returned true, so a ttyS or COMn name reaching this point was
    // not listed. It is refused before the Exists check because a ttyS node can exist with no UART
    // behind it.
    const std::string name = folders::BaseName(device);
    const bool comName = name.size() > 3 && name.starts_with("COM") &&
                         name.find_first_not_of("0123456789", 3) == std::string::npos;
    if (comName || name.starts_with("ttyS")) return false;
    return folders::Exists(device);
}

std::vector<SerialPortInfo> DescribeSerialPorts(std::vector<SerialTtyFacts> facts,
                                                const std::string& devRoot) {
    // Filtering comes before the sort: a rank of -1 would otherwise put names that are no port
    // ahead of the USB adapters.
    std::erase_if(facts, [](const SerialTtyFacts& f) {
        return !IsSerialTtyName(f.name) || (f.name.starts_with("ttyS") && !f.hasUart);
    });
    std::sort(facts.begin(), facts.end(), [](const SerialTtyFacts& a, const SerialTtyFacts& b) {
        return SortKey(a.name) < SortKey(b.name);
    });
    std::vector<SerialPortInfo> ports;
    for (const SerialTtyFacts& f : facts) {
        SerialPortInfo info;
        info.device = devRoot + "/" + f.name;
        info.stablePath = f.stablePath;
        const std::string usb = UsbText(f);
        info.display = usb.empty() ? info.device : info.device + " — " + usb;
        ports.push_back(std::move(info));
    }
    return ports;
}

}  // namespace platform
