// The window's remembered settings: a round trip keeps everything, and whatever is in
// the file's place (garbage, a cut-off file, binary, an unreadable file, a folder) gives
// the defaults or what can be read of it, never a crash.

#include "app/settings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "link/scoped_env.h"
#include "support/temp_dir.h"


namespace fs = std::filesystem;
using namespace app;

namespace {

// Checks how window settings travel between a WindowSettings value, its text form and a file on
// disk. Full() supplies a value with its fields filled in, which goes through SaveSettings and
// LoadSettings and must compare equal. Hand-written texts go straight to ParseSettings, while
// WriteText and the small make functions put awkward things on disk for LoadSettings. Expected
// values start from a default WindowSettings and set just what should survive, so a stray field
// shows up in the comparison. The last test covers the list of recent sites in memory.
WindowSettings Full() {
    WindowSettings s;
    s.ip = true;
    s.port = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    s.deviceIp = "192.168.1.50";
    s.destinationPort = "4017";
    s.sourcePort = "4018";
    s.items = {"passwords", "zone-names", "ip"};
    s.recentSites = {"/home/installer/站点/北楼", "/srv/panels/a=b", "C:\\sites\\east"};
    s.overviewSort = "job";
    s.overviewSortDescending = true;
    return s;
}

// Binary mode keeps line ends and control bytes exactly as given. The stream closes on return, so
// a load that follows sees the whole text.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

TEST(Settings, ARoundTripThroughTheFileKeepsEverything) {
    testsupport::TempDir dir{"settings"};
    const std::string path = dir / "nested/panelcfg/settings.conf";
    ASSERT_TRUE(SaveSettings(path, Full())) << "the missing folders are created";
    EXPECT_EQ(Full(), LoadSettings(path));
    EXPECT_EQ(WindowSettings{}, LoadSettings(dir / "nothing-here.conf"));

    // Replaced whole: a second save leaves no temporary file and no trace of the first.
    WindowSettings second;
    // Only the port is set, so a key surviving from Full() would make the loaded value differ.
    second.port = "COM3";
    ASSERT_TRUE(SaveSettings(path, second));
    EXPECT_EQ(second, LoadSettings(path));
    // The count catches an empty folder, which the name check inside the loop would pass without
    // running once.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
        ++files;
        EXPECT_EQ("settings.conf", entry.path().filename()) << "left behind";
    }
    EXPECT_EQ(1u, files);
}

TEST(Settings, TheFileLivesUnderXdgConfigHomeElseUnderDotConfig) {
    ScopedEnv xdg("XDG_CONFIG_HOME", std::string("/tmp/cfg-here"));
    ScopedEnv home("HOME", std::string("/home/someone"));
    EXPECT_EQ("/tmp/cfg-here/panelcfg/settings.conf", SettingsFilePath());
    xdg.Set("relative/cfg");  // not a base folder: ignored
    EXPECT_EQ("/home/someone/.config/panelcfg/settings.conf", SettingsFilePath());
    // Set but empty counts the same as a relative value: the path falls back to .config under
    // HOME.
    xdg.Set("");
    EXPECT_EQ("/home/someone/.config/panelcfg/settings.conf", SettingsFilePath());
}

TEST(Settings, WhatCannotBeReadLeavesItsDefault) {
    struct Case {
        const char* what;
        std::string text;
        WindowSettings expected;
    };
    WindowSettings ipOnly;
    ipOnly.ip = true;
    // 4017 is kept. 40x7 has a letter and 123456 is above 65535, the highest port, so the source
    // port keeps its default, and one bad port does not cost the other.
    WindowSettings portsKept;
    portsKept.destinationPort = "4017";
    // The text ends without a newline, and its last line still counts: 10.0.0 is taken as it
    // stands, since parsing does not check that the address is complete.
    WindowSettings cutOff;
    cutOff.ip = true;
    cutOff.port = "COM2";
    cutOff.deviceIp = "10.0.0";  // cut in the middle of the value: the start fails later
    // The carriage return must not end up in the value: the port is COM4 with nothing after it,
    // and the item is plain phones.
    WindowSettings crlf;
    crlf.port = "COM4";
    crlf.items = {"phones"};
    WindowSettings eightSites;
    for (int i = 0; i < 8; ++i) eightSites.recentSites.push_back("/s/" + std::to_string(i));
    std::string nineSites;
    // Nine lines, /s/0 to /s/8. The first eight are kept in file order and /s/8 is dropped.
    for (int i = 0; i < 9; ++i) nineSites += "recent_site=/s/" + std::to_string(i) + "\n";
    // Of the four lines only the first /s/a counts: the relative path, the repeat and the empty
    // value are each passed over.
    WindowSettings oneSite;
    oneSite.recentSites = {"/s/a"};

    // The binary text is built with an explicit length of 26 because it begins with a zero byte;
    // built from the bare literal it would be an empty string and repeat the first case.
    const Case cases[] = {
        {"empty", "", {}},
        {"garbage", "Hello, world!\n===\n=ip\ntransport\n[section]\n", {}},
        {"binary", std::string("\x00\xff\xfe\x01transport=ip\x00\n\x89PNG\r\n\x1a\n", 26), {}},
        {"a good line among bad ones", "\x01\x02\nport\n transport = ip\ntransport=ip\n", ipOnly},
        {"an unknown transport", "transport=carrier-pigeon\n", {}},
        {"ports that are no numbers",
         "udp_destination_port=4017\nudp_source_port=40x7\n"
         "udp_source_port=123456\n",
         portsKept},
        {"control bytes in a value", "device_ip=10.0.0.1\x1b[31m\nport=COM\t1\n", {}},
        {"cut off", "transport=ip\nport=COM2\ndevice_ip=10.0.0", cutOff},
        {"CRLF line ends", "port=COM4\r\nitems=phones\r\n", crlf},
        {"relative or repeated sites",
         "recent_site=relative/site\nrecent_site=/s/a\n"
         "recent_site=/s/a\nrecent_site=\n",
         oneSite},
        {"more than eight sites", nineSites, eightSites},
        {"a value far too long", "port=" + std::string(10000, 'x') + "\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, ParseSettings(c.text)) << c.what;
    }
}

TEST(Settings, AFileThatCannotBeReadGivesTheDefaults) {
    testsupport::TempDir dir{"settings"};
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below can capture nothing and get the path as
        // their argument.
        void (*make)(const std::string& path);
        bool needsNonRoot;
    };
    const Case cases[] = {
        {"a folder in its place", [](const std::string& p) { fs::create_directories(p); }, false},
        {"larger than any settings file",
         [](const std::string& p) {
             // The first line adds 13 bytes to kMaxSettingsBytes of filler, which puts the file
             // over the limit. That line is valid by itself, so the defaults show that the file is
             // refused whole, not read up to the limit.
             WriteText(p, "transport=ip\n" + std::string(kMaxSettingsBytes, '#'));
         },
         false},
        {"a dangling link", [](const std::string& p) { fs::create_symlink("/no/such/file", p); },
         false},
        {"unreadable",
         [](const std::string& p) {
             // The content is valid, so only the missing permission can be the cause of the
             // defaults.
             WriteText(p, "transport=ip\n");
             ::chmod(p.c_str(), 0);
         },
         true},
    };
    // Advances only for cases that run. The folder case comes first and is never skipped, so it is
    // always case0, the name the save below relies on; keep it first.
    int n = 0;
    for (const Case& c : cases) {
        if (c.needsNonRoot && ::geteuid() == 0) {
            std::printf("skipped \"%s\": root reads a file without read permission\n", c.what);
            continue;
        }
        const std::string path = dir / ("case" + std::to_string(n++));
        c.make(path);
        EXPECT_EQ(WindowSettings{}, LoadSettings(path)) << c.what;
    }
    // Nothing can be saved where a folder has the file's name; that is reported.
    EXPECT_FALSE(SaveSettings(dir / "case0", Full()));
}

TEST(Settings, LinesTheFileCannotHoldAreLeftOutRatherThanSplit) {
    WindowSettings s;
    // The port's line is dropped whole and the default comes back, not a port cut to /dev/tty. In
    // the two lists only the bad entry goes: /ok and phones stay.
    s.port = "/dev/tty\nUSB0";
    s.recentSites = {"/ok", "/bad\nsite"};
    s.items = {"phones", "odd,name"};
    WindowSettings expected;
    expected.recentSites = {"/ok"};
    expected.items = {"phones"};
    EXPECT_EQ(expected, ParseSettings(FormatSettings(s)));
}

TEST(Settings, RememberingASitePutsItFirstOnceAndKeepsEight) {
    std::vector<std::string> recent;
    // Each call puts its site in front, so the list runs from /sites/7 down to /sites/0.
    for (int i = 0; i < 8; ++i) RememberSite(recent, "/sites/" + std::to_string(i));
    EXPECT_EQ("/sites/7", recent.front());
    EXPECT_EQ("/sites/0", recent.back());

    RememberSite(recent, "/sites/3/");  // the same folder, written another way
    // The entry moved instead of being added: 3, 7, 6, 5, 4, 2, 1, 0.
    ASSERT_EQ(8u, recent.size());
    EXPECT_EQ("/sites/3", recent[0]);
    EXPECT_EQ("/sites/7", recent[1]);
    EXPECT_EQ(1, std::count(recent.begin(), recent.end(), "/sites/3"));

    RememberSite(recent, "/sites/new/../8");
    // The path is reduced to /sites/8 before it is compared or stored. As a ninth site it pushes
    // out /sites/0 at the end.
    ASSERT_EQ(8u, recent.size());
    EXPECT_EQ("/sites/8", recent[0]);
    EXPECT_EQ("/sites/1", recent.back()) << "the oldest went";
}

}  // namespace
