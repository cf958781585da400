/*
 * Checks how the process in the way of a serial line is found, and how a failed open reports it.
 * The parsers for lock file contents, errno values and the kernel's lock table are pure and run
 * over tables of cases. The other tests need something real: a child process with a chosen name, a
 * lock directory in a temporary tree, or a pseudo-terminal. A child has to report ready before its
 * pid is written to a lock file or compared with an answer. The lookup roots handed to each call
 * decide which /proc and which lock folders are searched.
 */
#include "platform/system/serial_holder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <stdlib.h>
#include <string>
#include <vector>

#include <fcntl.h>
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

// Copies the int in the machine's own size and byte order. On a little-endian machine 31337
// (0x7A69) becomes 69 7A 00 00, so the string contains zero bytes and must be handled by its
// length, never as a C string.
std::string RawInt(int value) {
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

TEST(ParseLockFilePid, ReadsTheTwoFormsSerialProgramsWrite) {
    // Text and raw bytes are both accepted, but only for a number above zero, since no process has
    // a zero or negative pid. Four zero bytes and an empty file are separate rows because they
    // reach the parser with different lengths.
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

TEST(ClassifyOpenErrno, MapsWhatOpenAndFlockSay) {
    // EWOULDBLOCK is what a non-blocking flock gives when another process has the lock, and EBUSY
    // what opening a terminal in exclusive mode gives, so both mean Busy. EINVAL and ENOTTY come
    // from a node that is there but cannot serve as a serial line.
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
    // The stream truncates, so a second call replaces the earlier lock instead of adding to it. It
    // is a temporary, closed at the end of the statement, so the contents are on disk before any
    // lookup reads them.
    void WriteLock(const std::string& name, const std::string& contents) {
        std::ofstream(dir_ / ("lock/" + name), std::ios::binary) << contents;
    }
    // Pads to ten columns: 4242 becomes six blanks, the digits and a newline. The longest int
    // takes 11 characters, which with the newline and the terminator makes 13, so 16 bytes are
    // enough.
    static std::string Decimal(int pid) {
        char text[16];
        std::snprintf(text, sizeof text, "%10d\n", pid);
        return text;
    }

    // Must stay the first member: device_ and roots_ are built from it, and members are
    // initialised in the order they are declared.
    testsupport::TempDir dir_{"serial-lock"};
    std::string device_ = dir_ / "ttyUSB0";
    // The process table is the system's own, so a pid in a lock file is matched with processes
    // that really run. Only the lock folder is replaced, which keeps lock files of the machine
    // itself out of the result.
    SerialLookupRoots roots_{"/proc", {dir_ / "lock"}};
};

TEST_F(LockFileTest, LiveProcessNamedByTheLockHoldsTheDevice) {
    // The child does nothing but stay alive under this name. It never opens the device, so the
    // lock file alone can lead to it.
    testsupport::NamedChild child("lockholder", [] { return true; });
    ASSERT_TRUE(child.Ready());
    WriteLock("LCK..ttyUSB0", Decimal(child.Pid()));
    const auto holder = platform::LockFileHolder(device_, roots_);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, child.Pid());
    EXPECT_EQ(holder->command, "lockholder");
}

// The four stages reuse one lock name, each replacing or removing what the stage before left.
// Every one must end without a holder, though for a different reason.
TEST_F(LockFileTest, StaleOwnAndMissingLocksHoldNothing) {
    int deadPid = 0;
    {
        // The inner block ends the child before its pid is used. A child that had exited but was
        // not reaped would still have an entry in /proc and could pass for a live process.
        testsupport::NamedChild child("gone", [] { return true; });
        ASSERT_TRUE(child.Ready());
        deadPid = child.Pid();
    }  // released and reaped
    WriteLock("LCK..ttyUSB0", Decimal(deadPid));
    EXPECT_FALSE(platform::LockFileHolder(device_, roots_)) << "a dead pid's lock is stale";
    // This pid is alive, so a check for liveness alone would report it. The lookup has to leave
    // out the calling process as well.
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
    // The relative target is resolved from by-id, so it leads to the plain file that stands for
    // the device. The lock name must come from that file, not from the link: LCK..ttyUSB0,
    // whichever path the caller has.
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

TEST_F(LockFileTest, LockInAnyOfTheLockFoldersCounts) {
    testsupport::NamedChild child("cu", [] { return true; });
    ASSERT_TRUE(child.Ready());
    WriteLock("LCK..ttyUSB0", Decimal(child.Pid()));
    // The folder that does not exist comes first on purpose: the search must go on past it and
    // still find the lock in the second.
    const SerialLookupRoots second{"/proc", {dir_ / "missing", dir_ / "lock"}};
    const auto holder = platform::LockFileHolder(device_, second);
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
    // The device here is a plain file, which by itself would fail as Unusable, as the table in
    // FailureSaysWhy shows. Getting Busy therefore proves that the lock file decided the result.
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
        // The lock folder is never created in this test, so no holder can be found there and the
        // error has to come from the path or the speed. A new device for each row keeps an earlier
        // failure from showing through.
        EXPECT_FALSE(device.Open(c.path, c.baud, {"/proc", {dir / "lock"}})) << c.what;
        EXPECT_EQ(device.LastFailure().error, c.error) << c.what;
        EXPECT_EQ(device.LastFailure().device, c.path) << c.what;
    }
}

TEST(SerialDeviceOpen, NodeThisUserMayNotOpenIsNoPermission) {
    if (::geteuid() == 0) GTEST_SKIP() << "Running as root, which every file mode lets in.";
    testsupport::TempDir dir("serial-open");
    const std::string node = dir / "ttyUSB0";
    std::ofstream(node) << "";
    // With no mode bits set even the owner is turned away, so the open fails with EACCES, which
    // the errno table above maps to NoPermission.
    fs::permissions(node, fs::perms::none);
    platform::SerialDevice device;
    EXPECT_FALSE(device.Open(node, 9600, {"/proc", {dir / "lock"}}));
    EXPECT_EQ(device.LastFailure().error, SerialOpenError::NoPermission);
}

// A real pseudo-terminal, made as the simulated panel makes its own: this process holds
// the master, the panel's end, and keeps the slave open as the simulator does, so the line
// does not hang up between two opens of the port.
class HeldLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128] = {};
        // The order matters: the slave cannot be opened until the master has been granted and
        // unlocked. The first step to fail ends the chain, and the test is skipped. TearDown still
        // runs after a skip and closes a master that was already open.
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
            ::ptsname_r(master_, name, sizeof name) != 0) {
            GTEST_SKIP() << "No pseudo-terminal can be opened here.";
        }
        path_ = name;
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(slave_, 0) << std::strerror(errno);
    }
    void TearDown() override { CloseOwnEnds(); }
    // Can be called twice: a test may close the ends itself and TearDown calls this again. Setting
    // each descriptor to -1 prevents a second close from hitting an unrelated file that has since
    // been given the same number.
    void CloseOwnEnds() {
        for (int* fd : {&slave_, &master_}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
    }
    // What a child that has the line open does not hold: the panel's end it inherited.
    void DropTheMasterInChild() const { ::close(master_); }

    // Goes through the full open, so it covers the refusal as well as the name found. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void ExpectHeldBy(const testsupport::NamedChild& child, const char* command) {
        platform::SerialDevice device;
        EXPECT_FALSE(device.Open(path_, 9600, roots_));
        EXPECT_FALSE(device.IsOpen()) << "nothing may go out on a line another process has";
        EXPECT_EQ(device.LastFailure().error, SerialOpenError::Busy);
        ASSERT_TRUE(device.LastFailure().holder);
        EXPECT_EQ(device.LastFailure().holder->pid, child.Pid());
        EXPECT_EQ(device.LastFailure().holder->command, command);
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    // No lock folder exists at this path, so a holder found in these tests must come from the
    // kernel's lock table or from open descriptors, both read under /proc.
    SerialLookupRoots roots_{"/proc", {"/nonexistent-lock-dir"}};
};

// Another copy of the tool has the port: it holds the exclusive lock our opens take, and
// it is the one named, although it inherited the panel's end here as well.
TEST_F(HeldLineTest, AnotherCopyOfTheToolHoldingTheLineIsNamedByItsLock) {
    testsupport::NamedChild child("panelcfg-cli", [&] {
        // Static, so the device outlives the lambda and the child keeps the line for as long as it
        // runs. A local one would be destroyed on return, before the parent could look.
        static platform::SerialDevice held;
        return held.Open(path_, 9600, roots_);
    });
    ASSERT_TRUE(child.Ready());
    ExpectHeldBy(child, "panelcfg-cli");
    const auto locker = platform::FlockHolder(path_, roots_);
    ASSERT_TRUE(locker);
    EXPECT_EQ(locker->pid, child.Pid());

    child.Release();
    // With the child gone the lock must be gone too, and the same path opens. This shows that the
    // child alone caused the refusal above.
    EXPECT_FALSE(platform::FlockHolder(path_, roots_));
    platform::SerialDevice device;
    EXPECT_TRUE(device.Open(path_, 9600, roots_));
}

// A terminal program that opened the line without a lock or exclusive mode: our own open
// and lock succeed, and the line is refused all the same.
TEST_F(HeldLineTest, ProgramThatOpenedTheLineWithoutLockingItIsRefusedAndNamed) {
    testsupport::NamedChild child("minicom", [&] {
        // Needed before the open: a process that has the master counts as the far end of the line
        // and is not reported, as the panelsim test below shows.
        DropTheMasterInChild();
        return ::open(path_.c_str(), O_RDWR | O_NOCTTY) >= 0;
    });
    ASSERT_TRUE(child.Ready());
    const auto found = platform::DescriptorHolder(path_, roots_);
    ASSERT_TRUE(found) << "this process also has the slave open, but is never the answer";
    EXPECT_EQ(found->pid, child.Pid());
    ExpectHeldBy(child, "minicom");

    child.Release();
    EXPECT_FALSE(platform::DescriptorHolder(path_, roots_));
    platform::SerialDevice device;
    EXPECT_TRUE(device.Open(path_, 9600, roots_));
}

// The simulated panel holds the master and keeps the slave open: it is the other end of
// the cable, not a program in the way.
TEST_F(HeldLineTest, FarEndOfThePseudoTerminalHoldsNothing) {
    // Has to start before this process closes its ends, because the child gets both by
    // inheritance. Its copies then keep the pseudo-terminal alive for the open at the end.
    testsupport::NamedChild panel("panelsim", [] { return true; });
    ASSERT_TRUE(panel.Ready());
    CloseOwnEnds();  // only the child has both ends now
    EXPECT_FALSE(platform::DescriptorHolder(path_, roots_));
    platform::SerialDevice device;
    EXPECT_TRUE(device.Open(path_, 9600, roots_)) << int(device.LastFailure().error);
}

struct FlockCase {
    const char* what;
    std::string locks;
    std::vector<int> pids;
};

TEST(ParseFlockHolders, TakesTheHoldersOfTheFilesFlocks) {
    // Matches the field 00:1e:4 in the rows: major and minor device number, then the inode. All
    // three must agree, so 00:1f:4 is another file system and 00:1e:40 another inode, although it
    // begins with the same characters.
    const platform::LockedFile file{0, 0x1e, 4};
    const FlockCase cases[] = {
        {"one holder", "2: FLOCK  ADVISORY  WRITE 2298 00:1e:4 0 EOF\n", {2298}},
        {"among others, in order",
         "1: FLOCK  ADVISORY  WRITE 2104 fe:00:10953162 0 EOF\n"
         "2: FLOCK  ADVISORY  WRITE 2298 00:1e:4 0 EOF\n"
         "3: FLOCK  ADVISORY  READ  77 00:1e:4 0 EOF\n",
         {2298, 77}},
        {"a waiter holds nothing yet", "4: -> FLOCK  ADVISORY  WRITE 99 00:1e:4 0 EOF\n", {}},
        {"a POSIX lock is not ours", "5: POSIX  ADVISORY  WRITE 12 00:1e:4 0 EOF\n", {}},
        {"same inode on another file system", "6: FLOCK  ADVISORY  WRITE 13 00:1f:4 0 EOF", {}},
        {"another inode", "7: FLOCK  ADVISORY  WRITE 14 00:1e:40 0 EOF", {}},
        {"cut short or garbled",
         "8: FLOCK  ADVISORY  WRITE\n9: FLOCK ADVISORY WRITE x 00:1e:4",
         {}},
        {"empty", "", {}},
    };
    for (const FlockCase& c : cases) {
        EXPECT_EQ(platform::ParseFlockHolders(c.locks, file), c.pids) << c.what;
    }
    // Read as decimal, neither fe nor 0a would give the right number. The fields here are also one
    // blank apart, where the rows above pad some with two, so the parser cannot count on fixed
    // columns.
    EXPECT_EQ(platform::ParseFlockHolders("1: FLOCK ADVISORY WRITE 5 fe:0a:7 0 EOF",
                                          platform::LockedFile{0xfe, 0x0a, 7}),
              std::vector<int>{5})
        << "the device's numbers are hexadecimal";
}

}  // namespace
