/*
 * Checks how serial ports are discovered, put in order and described to the user. The naming,
 * ordering and text rules are tested on facts filled in by hand, with no file system involved. The
 * listing itself runs over a small imitation of /dev and /sys in a temporary folder, so the
 * machine's own ports do not affect the result. Further tests take a ready-made list of ports and
 * ask which are left beside some fixed entries, and whether a given path is present.
 */
#include "platform/system/serial_ports.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::SerialPortInfo;
using platform::SerialTtyFacts;

// --- the pure half ------------------------------------------------------------------

struct NameCase {
    const char* name;
    bool serial;
};

TEST(SerialTtyName, TellsPortsFromOtherTtys) {
    // A port name is ttyUSB, ttyACM or ttyS followed by at least one digit and nothing more. That
    // rules out ttyUSB (no number), ttyS1x (something after the number) and tty0, which is a
    // console.
    const NameCase cases[] = {
        {"ttyUSB0", true}, {"ttyUSB15", true}, {"ttyACM0", true},  {"ttyS3", true},
        {"tty0", false},   {"ttyUSB", false},  {"ttyS", false},    {"ttyUSBa", false},
        {"ttyS1x", false}, {"ptmx", false},    {"ttyAMA0", false}, {"console", false},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(platform::IsSerialTtyName(c.name), c.serial) << c.name;
}

TEST(DescribeSerialPorts, AdaptersFirstInNumberOrderAndUartlessTtysLeftOut) {
    // The facts are out of order on purpose. USB adapters come first, then ttyACM, then ttyS, and
    // numbers are compared as numbers: as text, ttyUSB10 would sort before ttyUSB2. ttyS0 drops
    // out for having no UART and tty5 because of its name.
    std::vector<SerialTtyFacts> facts(6);
    facts[0].name = "ttyS1";
    facts[1].name = "ttyUSB10";
    facts[2].name = "ttyS0";
    // The only entry that changes this flag. ttyS1 keeps the default and is still listed, so facts
    // that say nothing about a UART do not hide a port.
    facts[2].hasUart = false;
    facts[3].name = "ttyACM0";
    facts[4].name = "ttyUSB2";
    facts[5].name = "tty5";
    std::vector<std::string> devices;
    for (const SerialPortInfo& p : platform::DescribeSerialPorts(facts, "/dev")) {
        devices.push_back(p.device);
    }
    EXPECT_EQ(devices, (std::vector<std::string>{"/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyACM0",
                                                 "/dev/ttyS1"}));
}

struct TextCase {
    const char* what;
    const char* manufacturer;
    const char* product;
    const char* serial;
    const char* display;
};

TEST(DescribeSerialPorts, DisplayTextNamesTheUsbDevice) {
    // Empty fields leave no stray blank, bracket or dash behind; with nothing known the text is
    // just the path. A product that already begins with the maker is not given the maker twice.
    const TextCase cases[] = {
        {"maker and product", "FTDI", "FT232R USB UART", "", "/dev/ttyUSB0 — FTDI FT232R USB UART"},
        {"with serial", "FTDI", "FT232R USB UART", "A50285BI",
         "/dev/ttyUSB0 — FTDI FT232R USB UART (A50285BI)"},
        {"product repeats the maker", "Prolific", "Prolific USB-Serial Controller", "",
         "/dev/ttyUSB0 — Prolific USB-Serial Controller"},
        {"product only", "", "USB Serial", "", "/dev/ttyUSB0 — USB Serial"},
        {"maker only", "QinHeng", "", "", "/dev/ttyUSB0 — QinHeng"},
        {"nothing known", "", "", "", "/dev/ttyUSB0"},
    };
    for (const TextCase& c : cases) {
        SerialTtyFacts f;
        f.name = "ttyUSB0";
        f.manufacturer = c.manufacturer;
        f.product = c.product;
        f.serial = c.serial;
        const auto ports = platform::DescribeSerialPorts({f}, "/dev");
        ASSERT_EQ(ports.size(), 1u) << c.what;
        EXPECT_EQ(ports[0].display, c.display) << c.what;
    }
}

TEST(SerialPortInfo, OpensTheStableNameWhenThereIsOne) {
    // The fields are device, display text and stable path. An empty stable path means the plain
    // device is opened; once it is set it takes precedence.
    SerialPortInfo p{"/dev/ttyUSB0", "", ""};
    EXPECT_EQ(p.PathToOpen(), "/dev/ttyUSB0");
    p.stablePath = "/dev/serial/by-id/usb-FTDI-if00-port0";
    EXPECT_EQ(p.PathToOpen(), "/dev/serial/by-id/usb-FTDI-if00-port0");
}

// --- the OS half, over a fake /dev and /sys -------------------------------------------

class FakeTree {
  public:
    std::string Dev() const { return dir_ / "dev"; }
    std::string Sys() const { return dir_ / "sys"; }

    // An ordinary empty file stands in for the device node, so no special rights are needed to
    // build the tree.
    void Node(const std::string& name) {
        fs::create_directories(Dev());
        std::ofstream(Dev() + "/" + name) << "";
    }
    void StableLink(const std::string& link, const std::string& name) {
        fs::create_directories(Dev() + "/serial/by-id");
        // The target is resolved from serial/by-id, two levels below the fake dev folder, so it
        // arrives at the node of that name there.
        fs::create_symlink("../../" + name, Dev() + "/serial/by-id/" + link);
    }
    // The tty's class entry with its device link pointing at deviceDir under sys/devices.
    void Tty(const std::string& name, const std::string& deviceDir) {
        const fs::path entry = fs::path(Sys()) / "class/tty" / name;
        fs::create_directories(entry);
        // An empty deviceDir gives a class entry without a device link, which is how the console
        // tty0 is set up below.
        if (deviceDir.empty()) return;
        fs::create_directories(fs::path(Sys()) / "devices" / deviceDir);
        // From class/tty/<name>, three steps up lead to the root of the fake sysfs, and from there
        // into devices. Being relative, the link stays inside the temporary tree.
        fs::create_symlink(fs::path("../../../devices") / deviceDir, entry / "device");
    }
    void File(const std::string& path, const std::string& text) {
        const fs::path file = fs::path(Sys()) / path;
        fs::create_directories(file.parent_path());
        // The added newline imitates sysfs attributes, which end in one. The display texts
        // expected below have none, so the reader must strip it.
        std::ofstream(file) << text << "\n";
    }
    void UsbDevice(const std::string& dir, const std::string& maker, const std::string& product,
                   const std::string& serial) {
        File("devices/" + dir + "/manufacturer", maker);
        File("devices/" + dir + "/product", product);
        // An empty serial still creates a file holding just a newline. The Uno below is set up
        // this way and must be shown without brackets.
        File("devices/" + dir + "/serial", serial);
    }

  private:
    testsupport::TempDir dir_{"serial-ports"};
};

TEST(PortsBesides, LeavesOutWhatTheFixedEntriesOpen) {
    const std::vector<platform::SerialPortInfo> found = {
        {"COM1", "COM1", ""},
        {"/dev/ttyUSB0", "/dev/ttyUSB0 — FTDI", "/dev/serial/by-id/usb-FTDI-port0"},
        {"/dev/ttyS0", "/dev/ttyS0", ""},
        {"COM5", "COM5 — USB-SERIAL CH340", ""}};
    std::vector<std::string> left;
    for (const auto& port : platform::PortsBesides(
             found, {"COM1", "/dev/ttyS0", "/dev/serial/by-id/usb-FTDI-port0"})) {
        left.push_back(port.device);
    }
    EXPECT_EQ(left, std::vector<std::string>{"COM5"});
}

TEST(PortPresent, FoundPortsAndNodesThatAreThere) {
    testsupport::TempDir dir;
    const std::string node = (dir.Path() / "pty").string();
    std::ofstream{node};
    // The list does not contain the temporary node, so the row for it passes only because the file
    // exists. A path that is neither listed nor on disk is absent, and so is an empty one.
    const std::vector<platform::SerialPortInfo> found = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI-port0"},
        {"/dev/ttyS1", "/dev/ttyS1", ""},
        {"COM3", "COM3", ""}};
    struct Case {
        std::string device;
        bool present;
    };
    const Case cases[] = {
        {"/dev/ttyUSB0", true},
        {"/dev/serial/by-id/usb-FTDI-port0", true},  // by its stable name
        {"/dev/ttyS1", true},
        {"/dev/ttyS0", false},  // a UART node with nothing behind it is not found
        {"COM3", true},
        {"COM1", false},
        {node, true},  // a PANEL_COMn that is there
        {(dir.Path() / "gone").string(), false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::PortPresent(c.device, found), c.present) << c.device;
}

TEST(ListSerialPorts, ReadsAdaptersUartsAndStableNamesFromTheTree) {
#ifdef _WIN32
    GTEST_SKIP() << "The port list of this system reads /dev and sysfs; Windows has COM names.";
#endif
    FakeTree t;
    // An FTDI adapter: tty → port → interface → USB device, with a stable name.
    t.UsbDevice("usb1/1-1", "FTDI", "FT232R USB UART", "A50285BI");
    // The maker and product files lie two levels above this link's target, but only one above that
    // of ttyACM0 below. The listing has to climb until it finds them, not take a fixed number of
    // steps.
    t.Tty("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0");
    t.Node("ttyUSB0");
    t.StableLink("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0");
    // A CDC modem: tty → interface → USB device, no stable name.
    t.UsbDevice("usb1/1-2", "Arduino (www.arduino.cc)", "Uno", "");
    t.Tty("ttyACM0", "usb1/1-2/1-2:1.0");
    t.Node("ttyACM0");
    // A UART with a driver, one without, and one whose node is gone.
    t.Tty("ttyS0", "platform/serial8250/tty/ttyS0");
    // This driver entry is the only difference between ttyS0 and ttyS1, and it decides that the
    // first is listed and the second is not.
    t.File("devices/platform/serial8250/tty/ttyS0/driver/bound", "1");
    t.Node("ttyS0");
    t.Tty("ttyS1", "platform/serial8250/tty/ttyS1");
    t.Node("ttyS1");
    t.Tty("ttyS2", "platform/serial8250/tty/ttyS2");
    t.File("devices/platform/serial8250/tty/ttyS2/driver/bound", "1");
    // Not serial ports at all.
    t.Tty("tty0", "");
    t.Node("tty0");

    const auto ports = platform::ListSerialPorts({t.Dev(), t.Sys()});
    // Six ttys were built and three remain: ttyS1 has no driver, ttyS2 no node and tty0 no port
    // name. The assertion stops the test before the indexing below could run past the end.
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].device, t.Dev() + "/ttyUSB0");
    EXPECT_EQ(ports[0].display, t.Dev() + "/ttyUSB0 — FTDI FT232R USB UART (A50285BI)");
    EXPECT_EQ(ports[0].stablePath,
              t.Dev() + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    EXPECT_EQ(ports[1].device, t.Dev() + "/ttyACM0");
    EXPECT_EQ(ports[1].display, t.Dev() + "/ttyACM0 — Arduino (www.arduino.cc) Uno");
    EXPECT_EQ(ports[1].stablePath, "");
    EXPECT_EQ(ports[2].device, t.Dev() + "/ttyS0");
    EXPECT_EQ(ports[2].display, t.Dev() + "/ttyS0");
}

TEST(ListSerialPorts, MissingTreeIsAnEmptyList) {
#ifdef _WIN32
    GTEST_SKIP() << "The port list of this system reads /dev and sysfs; Windows has COM names.";
#endif
    // Neither folder is created, so the listing must treat missing directories as having no ports
    // and must not throw.
    testsupport::TempDir empty("serial-ports");
    EXPECT_TRUE(platform::ListSerialPorts({empty / "dev", empty / "sys"}).empty());
}

}  // namespace
