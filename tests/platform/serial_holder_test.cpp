/*
 * Checks how the serial code names the program that keeps a device from being opened, and how a
 * failed open is classified. Lock files go into a temporary tree and child processes play the
 * other program, so the lookups meet real pids and the real /proc. Lock file text and errno values
 * are tested from tables; the same facts are then expected in a SerialDevice's LastFailure. A
 * child has to be ready before its pid goes into a lock file, and gone before that lock counts as
 * stale.
 */
#include "platform/system/serial_holder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/system/serial_device.h"
#include "support/named_child.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::SerialLookupRoots;
using platform::SerialOpenError;

struct LockCase {
    const char* what;
    std::string contents;
    std::optional<int> pid;
};

// The bytes lie in the machine's own order, as a program leaves them that writes its pid as a
// plain int. On a little-endian machine 31337 (0x7A69) becomes 69 7A 00 00.
std::string RawInt(int value) {
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// With a four-byte int, length cannot tell the two forms apart: "4242", "17 \n" and "-12\n" are
// four bytes long too and must be read as text. Zero and negative numbers give no pid in either
// form.
TEST(ParseLockFilePid, ReadsTheTwoFormsSerialProgramsWrite) {
    const LockCase cases[] = {
        {"ten columns and a newline", "      4242\n", 4242},
        {"bare decimal", "4242", 4242},
        {"decimal with trailing blanks", "17 \n", 17},
        {"four raw bytes", RawInt(31337), 31337},
        {"empty", "", std::nullopt},
        {"only blanks", "          \n", std::nullopt},
        {"zero", "         0\n", std::nullopt},
        {"negative", "-12\n", std::nullopt},
        {"words", "minicom\n", std::nullopt},
        {"raw zero", RawInt(0), std::nullopt},
        {"raw negative", RawInt(-5), std::nullopt},
    };
    for (const LockCase& c : cases)
        EXPECT_EQ(platform::ParseLockFilePid(c.contents), c.pid) << c.what;
}

struct ErrnoCase {
    int err;
    SerialOpenError error;
};

// EWOULDBLOCK is what a non-blocking flock reports while somebody else holds the lock, and ENOTTY
// is what terminal calls say about a file that is no terminal.
TEST(ClassifyOpenErrno, MapsWhatOpenAndFlockSay) {
    const ErrnoCase cases[] = {
        {ENOENT, SerialOpenError::Missing},      {ENODEV, SerialOpenError::Missing},
        {ENXIO, SerialOpenError::Missing},       {EIO, SerialOpenError::Missing},
        {EACCES, SerialOpenError::NoPermission}, {EPERM, SerialOpenError::NoPermission},
        {EBUSY, SerialOpenError::Busy},          {EWOULDBLOCK, SerialOpenError::Busy},
        {EINVAL, SerialOpenError::Unusable},     {ENOTTY, SerialOpenError::Unusable},
    };
    for (const ErrnoCase& c : cases) {
        EXPECT_EQ(platform::ClassifyOpenErrno(c.err), c.error) << std::strerror(c.err);
    }
}

// A lock directory and a device node stand-in (a plain file) in a temporary tree.
class LockFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_ / "lock");
        std::ofstream(device_) << "";
    }
    // Opening truncates, so a second call for the same name replaces the lock. The temporary
    // stream closes at the end of the statement, so the contents are in the file before a lookup
    // reads it.
    void WriteLock(const std::string& name, const std::string& contents) {
        std::ofstream(dir_ / ("lock/" + name), std::ios::binary) << contents;
    }
    // Ten columns, a newline and the terminator: 4242 becomes six blanks, the digits and a
    // newline, 11 characters in a 16-byte buffer.
    static std::string Decimal(int pid) {
        char text[16];
        std::snprintf(text, sizeof text, "%10d\n", pid);
        return text;
    }

    // Declared first because the two members below build their paths from it.
    testsupport::TempDir dir_{"serial-lock"};
    std::string device_ = dir_ / "ttyUSB0";
    SerialLookupRoots roots_{"/proc", dir_ / "lock"};
};

TEST_F(LockFileTest, LiveProcessNamedByTheLockHoldsTheDevice) {
    testsupport::NamedChild child("lockholder", [] { return true; });
    ASSERT_TRUE(child.Ready());
    WriteLock("LCK..ttyUSB0", Decimal(child.Pid()));
    const auto holder = platform::LockFileHolder(device_, roots_);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, child.Pid());
    EXPECT_EQ(holder->command, "lockholder");
}

TEST_F(LockFileTest, StaleOwnAndMissingLocksHoldNothing) {
    // Kept outside the block, because the number is needed after the child that had it has ended.
    int deadPid = 0;
    {
        testsupport::NamedChild child("gone", [] { return true; });
        ASSERT_TRUE(child.Ready());
        deadPid = child.Pid();
    }  // released and reaped
    WriteLock("LCK..ttyUSB0", Decimal(deadPid));
    EXPECT_FALSE(platform::LockFileHolder(device_, roots_)) << "a dead pid's lock is stale";
    WriteLock("LCK..ttyUSB0", Decimal(::getpid()));
    EXPECT_FALSE(platform::LockFileHolder(device_, roots_)) << "this process's own lock";
    WriteLock("LCK..ttyUSB0", "garbage\n");
    EXPECT_FALSE(platform::LockFileHolder(device_, roots_));
    fs::remove(dir_ / "lock/LCK..ttyUSB0");
    EXPECT_FALSE(platform::LockFileHolder(device_, roots_));
}

TEST_F(LockFileTest, LockIsTheLinkedNodesWhicheverNameOpensIt) {
    fs::create_directories(dir_ / "by-id");
    const std::string link = dir_ / "by-id/usb-FTDI_FT232R-if00-port0";
    // The target is relative to by-id, so it leads to the ttyUSB0 beside that directory. The
    // link's own last component would give a lock name that nobody wrote.
    fs::create_symlink("../ttyUSB0", link);
    EXPECT_EQ(platform::LockFileName(link), "LCK..ttyUSB0");
    EXPECT_EQ(platform::LockFileName("/dev/ttyS9"), "LCK..ttyS9");

    testsupport::NamedChild child("lockholder", [] { return true; });
    ASSERT_TRUE(child.Ready());
    WriteLock("LCK..ttyUSB0", Decimal(child.Pid()));
    const auto holder = platform::LockFileHolder(link, roots_);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, child.Pid());
}

TEST_F(LockFileTest, DeviceWithALiveLockFileIsNotOpened) {
    testsupport::NamedChild child("minicom", [] { return true; });
    ASSERT_TRUE(child.Ready());
    WriteLock("LCK..ttyUSB0", Decimal(child.Pid()));
    platform::SerialDevice device;
    EXPECT_FALSE(device.Open(device_, 9600, roots_));
    EXPECT_FALSE(device.IsOpen());
    // The device is a plain file, which would be Unusable once opened, so Busy shows that the lock
    // file was consulted before the terminal setup.
    EXPECT_EQ(device.LastFailure().error, SerialOpenError::Busy);
    ASSERT_TRUE(device.LastFailure().holder);
    EXPECT_EQ(device.LastFailure().holder->pid, child.Pid());
    EXPECT_EQ(device.LastFailure().holder->command, "minicom");
}

struct OpenCase {
    const char* what;
    std::string path;
    int baud;
    SerialOpenError error;
};

TEST(SerialDeviceOpen, FailureSaysWhy) {
    testsupport::TempDir dir("serial-open");
    std::ofstream(dir / "plain") << "not a terminal";
    const OpenCase cases[] = {
        {"no such node", dir / "ttyUSB7", 9600, SerialOpenError::Missing},
        {"no such directory", "/nonexistent/panel-tty", 9600, SerialOpenError::Missing},
        {"not a terminal", dir / "plain", 9600, SerialOpenError::Unusable},
        {"unsupported speed", dir / "plain", 12345, SerialOpenError::Unusable},
    };
    for (const OpenCase& c : cases) {
        platform::SerialDevice device;
        EXPECT_FALSE(device.Open(c.path, c.baud, {"/proc", dir / "lock"})) << c.what;
        EXPECT_EQ(device.LastFailure().error, c.error) << c.what;
        EXPECT_EQ(device.LastFailure().device, c.path) << c.what;
    }
}

TEST(SerialDeviceOpen, NodeThisUserMayNotOpenIsNoPermission) {
    if (::geteuid() == 0) GTEST_SKIP() << "Running as root, which every file mode lets in.";
    testsupport::TempDir dir("serial-open");
    const std::string node = dir / "ttyUSB0";
    std::ofstream(node) << "";
    // Taking the owner's bits away too makes open fail with EACCES for an ordinary user.
    fs::permissions(node, fs::perms::none);
    platform::SerialDevice device;
    EXPECT_FALSE(device.Open(node, 9600, {"/proc", dir / "lock"}));
    EXPECT_EQ(device.LastFailure().error, SerialOpenError::NoPermission);
}

// Another program has the line: a child process opened the pseudo-terminal first.
TEST(SerialDeviceOpen, HeldLineNamesTheProcessHoldingIt) {
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        GTEST_SKIP() << "No pseudo-terminal can be opened here.";
    }
    const std::string path = name;
    testsupport::NamedChild child("portholder", [&] {
        // Static, so the device stays open after the callback returns; a local one would close the
        // line before the parent looks.
        static platform::SerialDevice held;
        // This lock directory does not exist, which leaves the open descriptors under /proc as the
        // way to find the holder.
        return held.Open(path, 9600, {"/proc", "/nonexistent-lock-dir"});
    });
    ASSERT_TRUE(child.Ready());

    const auto found = platform::DescriptorHolder(path);
    ASSERT_TRUE(found) << "this process also has the slave open, but is never the answer";
    EXPECT_EQ(found->pid, child.Pid());
    EXPECT_EQ(found->command, "portholder");

    platform::SerialDevice device;
    EXPECT_FALSE(device.Open(path, 9600, {"/proc", "/nonexistent-lock-dir"}));
    EXPECT_EQ(device.LastFailure().error, SerialOpenError::Busy);
    ASSERT_TRUE(device.LastFailure().holder);
    EXPECT_EQ(device.LastFailure().holder->pid, child.Pid());

    // The slave is still open in this process, so finding nobody also shows that its own
    // descriptors are skipped. The object whose Open failed above can then open the line.
    child.Release();
    EXPECT_FALSE(platform::DescriptorHolder(path));
    EXPECT_TRUE(device.Open(path, 9600, {"/proc", "/nonexistent-lock-dir"}));
    ::close(slave);
    ::close(master);
}

}  // namespace
