// The lease file as the system sees it: its owner's alone whatever the umask, and a name
// that another made a link is neither written through nor replaced.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include <sys/stat.h>

#include "app/site_lease.h"
#include "support/temp_dir.h"
#include "support/utf8_path.h"

namespace {

namespace fs = std::filesystem;
using namespace app;

// Takes a lease in a real folder and inspects the result with system calls. Process() builds a
// LeaseSystem with a fixed clock, user and PC, in which each process counts as running, so the
// outcome depends on the file system alone.
LeaseSystem Process(unsigned long pid) {
    LeaseSystem s;
    s.nowMs = [] { return int64_t{1790000000} * 1000; };
    s.user = [] { return std::string("张工"); };
    s.pc = [] { return std::string("PC-前台"); };
    s.pid = [pid] { return pid; };
    s.parentPid = [] { return 1ul; };
    s.runs = [](unsigned long) { return true; };
    return s;
}

TEST(LeaseFile, IsItsOwnersAloneWhateverTheUmask) {
    testsupport::TempDir dir("panelcfg_lease_mode");
    // With a umask of 0 nothing is masked off, so the mode found is the one the lease code asked
    // for. The umask belongs to the whole process and is put back before the ASSERT, which could
    // leave the test early.
    const mode_t before = ::umask(0);
    SiteLease lease(Process(100));
    const bool taken = lease.Take(testsupport::Utf8(dir.Path())).taken;
    ::umask(before);
    ASSERT_TRUE(taken);
    struct stat st {};
    ASSERT_EQ(0, ::stat((dir.Path() / kLeaseFileName).c_str(), &st));
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(0600u, st.st_mode & 07777);
}

TEST(LeaseFile, ALinkAtItsNameIsNeitherFollowedNorReplaced) {
    testsupport::TempDir dir("panelcfg_lease_link");
    const fs::path victim = dir.Path() / "elsewhere.txt";
    std::ofstream(victim) << "not the tool's";
    const fs::path site = dir.Path() / "site";
    fs::create_directories(site);
    fs::create_symlink(victim, site / kLeaseFileName);

    SiteLease lease(Process(100));
    const SiteLease::Attempt attempt = lease.Take(testsupport::Utf8(site));
    EXPECT_FALSE(attempt.taken);
    EXPECT_TRUE(attempt.before.HeldByOther()) << "someone put it there: the window asks";
    // Releasing after a failed take must leave the link alone too.
    lease.Release();
    EXPECT_TRUE(fs::is_symlink(site / kLeaseFileName));
    std::ifstream in(victim);
    EXPECT_EQ("not the tool's", std::string(std::istreambuf_iterator<char>(in), {}));
}

}  // namespace
