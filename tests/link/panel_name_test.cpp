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

}  // namespace
