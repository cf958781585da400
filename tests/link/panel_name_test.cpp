// How a serial line names its panel: a USB adapter by the stable name udev gives it, so
// the same adapter under another ttyUSB number is the same panel. The names live in a
// temporary folder of links here, standing in for /dev/serial/by-id.

#include "link/panel_name.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using panel_link::SerialPanelName;

class SerialPanelNameTest : public ::testing::Test {
  protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "Windows keeps an adapter's COM number itself; there is no by-id folder.";
#endif
        fs::create_directories(byId_);
        for (const char* node : {"ttyUSB0", "ttyUSB1", "ttyS0"}) std::ofstream(dev_ / node) << "";
    }
    // Points the adapter's stable name at node, as udev does when it is plugged in.
    void Plug(const std::string& name, const std::string& node) {
        fs::remove(byId_ / name);
        fs::create_symlink("../../" + node, byId_ / name);
    }
    std::string Dev(const std::string& node) const { return (dev_ / node).string(); }
    std::string ById(const std::string& name) const { return (byId_ / name).string(); }
    std::string Folder() const { return byId_.string(); }

    testsupport::TempDir dir_{"serial-by-id"};
    fs::path dev_ = dir_.Path();
    fs::path byId_ = dir_.Path() / "serial" / "by-id";
};

constexpr const char* kAdapter = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";

TEST_F(SerialPanelNameTest, AdapterPluggedBackUnderAnotherNumberIsTheSamePanel) {
    Plug(kAdapter, "ttyUSB0");
    const std::string first = SerialPanelName(Dev("ttyUSB0"), Folder());
    EXPECT_EQ(first, "serial " + ById(kAdapter));

    fs::remove(byId_ / kAdapter);  // pulled out: ttyUSB0 is now nobody's
    EXPECT_EQ(SerialPanelName(Dev("ttyUSB0"), Folder()), "serial " + Dev("ttyUSB0"));

    Plug(kAdapter, "ttyUSB1");
    EXPECT_EQ(SerialPanelName(Dev("ttyUSB1"), Folder()), first);
    EXPECT_EQ(SerialPanelName(ById(kAdapter), Folder()), first) << "opened by its stable name";
}

TEST_F(SerialPanelNameTest, LineWithoutAStableNameIsNamedByItsDevice) {
    Plug(kAdapter, "ttyUSB0");
    struct Case {
        const char* what;
        std::string device;
        std::string folder;
    };
    const Case cases[] = {
        {"a UART udev gives no stable name", Dev("ttyS0"), Folder()},
        {"another adapter", Dev("ttyUSB1"), Folder()},
        {"no by-id folder at all", Dev("ttyUSB0"), (dir_.Path() / "missing").string()},
        {"a device that is not there", Dev("ttyUSB7"), Folder()},
        {"a pseudo-terminal's kind of name", "/nonexistent/pts/3", Folder()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SerialPanelName(c.device, c.folder), "serial " + c.device) << c.what;
    }
    EXPECT_EQ(SerialPanelName(""), "serial ") << "no device names no adapter";
}

// udev may give one node two names (an adapter with a bad serial number shares it with
// its twin); the name must not depend on the order the folder is read in.
TEST_F(SerialPanelNameTest, NodeWithSeveralStableNamesTakesOneWhicheverNameOpensIt) {
    Plug("usb-b-port0", "ttyUSB0");
    Plug("usb-a-port0", "ttyUSB0");
    EXPECT_EQ(SerialPanelName(Dev("ttyUSB0"), Folder()), "serial " + ById("usb-a-port0"));
    EXPECT_EQ(SerialPanelName(ById("usb-b-port0"), Folder()), "serial " + ById("usb-a-port0"))
        << "opened by the other name";
}

// A panel's identity keeps its name's bytes whatever they say (the record, the index and
// the messages show them as written), and reads its line from them once.
TEST(PanelIdTest, KeepsTheTextAndReadsItsLine) {
    using Line = panel_link::PanelId::Line;
    struct Case {
        const char* text;
        Line line;
        const char* address;
        uint16_t port;
        const char* device;
    };
    const Case cases[] = {
        {"udp 10.0.0.190:4017", Line::Udp, "10.0.0.190", 4017, ""},
        {"udp 010.000.000.190:4017", Line::Udp, "10.0.0.190", 4017, ""},
        {"udp 192.168.1.5:65534", Line::Udp, "192.168.1.5", 65534, ""},
        {"serial /dev/ttyS0", Line::Serial, "", 0, "/dev/ttyS0"},
        {"serial COM3", Line::Serial, "", 0, "COM3"},
        {"", Line::None, "", 0, ""},
        {"serial ", Line::None, "", 0, ""},
        {"udp 10.0.0.190:65535", Line::None, "", 0, ""},
        {"udp panel.local:4017", Line::None, "", 0, ""},
        {"tcp 10.0.0.190:4017", Line::None, "", 0, ""},
    };
    for (const Case& c : cases) {
        const panel_link::PanelId id = panel_link::PanelId::Parse(c.text);
        EXPECT_EQ(id.Text(), c.text);
        EXPECT_EQ(id.Empty(), std::string(c.text).empty()) << c.text;
        EXPECT_EQ(id.LineKind(), c.line) << c.text;
        EXPECT_EQ(id.Known(), c.line != Line::None) << c.text;
        EXPECT_EQ(id.Address(), c.address) << c.text;
        EXPECT_EQ(id.Port(), c.port) << c.text;
        EXPECT_EQ(id.Device(), c.device) << c.text;
    }
    // Two spellings of one address are two names, as two records would be.
    EXPECT_FALSE(panel_link::PanelId::Parse("udp 010.0.0.190:4017") ==
                 panel_link::PanelId::Parse("udp 10.0.0.190:4017"));
}

TEST(PanelIdTest, ALineNamesItsPanelAsTheNamesSpellIt) {
    const panel_link::PanelId udp = panel_link::PanelId::Udp("010.0.0.190", 4017);
    EXPECT_EQ(udp.Text(), panel_link::UdpPanelName("010.0.0.190", 4017));
    EXPECT_EQ(udp.Text(), "udp 10.0.0.190:4017");
    EXPECT_EQ(udp.LineKind(), panel_link::PanelId::Line::Udp);
    EXPECT_EQ(udp.Port(), 4017);
    const panel_link::PanelId serial = panel_link::PanelId::Serial("/nonexistent/ttyS0");
    EXPECT_EQ(serial.Text(), panel_link::SerialPanelName("/nonexistent/ttyS0"));
    EXPECT_EQ(serial.Device(), "/nonexistent/ttyS0");
    EXPECT_TRUE(udp == panel_link::PanelId::Parse(udp.Text()));
}

}  // namespace
