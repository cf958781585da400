// Which device a port number opens: the installer's override, else the system's own port.
// Runs on both systems, each with its own names.

#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "link/scoped_env.h"
#include "link/serial_port.h"

using namespace panel_link;

namespace {

#ifdef _WIN32
// Windows' own name; the device namespace prefix is added where the port is opened.
std::string SystemName(int port) { return "COM" + std::to_string(port); }
#else
std::string SystemName(int port) { return "/dev/ttyS" + std::to_string(port - 1); }
#endif

TEST(SerialPortDevice, NumberNamesTheVariableOrTheSystemPort) {
    ScopedEnv com1("PANEL_COM1", std::nullopt);
    ScopedEnv com9("PANEL_COM9", "/dev/ttyUSB0");
    ScopedEnv com3("PANEL_COM3", "COM7");
    ScopedEnv com2("PANEL_COM2", "");
    ScopedEnv com10("PANEL_COM10", std::nullopt);
    struct Case {
        int port;
        std::string device;
    };
    const Case cases[] = {
        {1, SystemName(1)},
        {8, SystemName(8)},
        {2, SystemName(2)},
        {10, SystemName(10)},
        {9, "/dev/ttyUSB0"},
        {3, "COM7"},
        {0, ""},
        {-5, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SerialPort::DeviceName(c.port), c.device) << "port " << c.port;
    }
}

TEST(SerialPortDevice, APortWithoutADeviceFailsAsMissing) {
    // A COM number far beyond any the machine has: no node, no DOS device name.
    ScopedEnv com("PANEL_COM200", std::nullopt);
    SerialPort port;
    EXPECT_FALSE(port.Open(200, 9600));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastFailure().error, platform::SerialOpenError::Missing);
    EXPECT_EQ(port.LastFailure().device, SystemName(200));
    EXPECT_FALSE(port.Open(0, 9600)) << "port 0 names no device";
    EXPECT_EQ(port.LastFailure().error, platform::SerialOpenError::Missing);
}

}  // namespace
