// Two panelcfg-cli processes let loose on one image at the same instant, over and over:
// whatever they race for, the image afterwards is a complete one, and no process reports
// success over an image it did not leave right.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "model/factory_defaults.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

using namespace model;

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr const char* kInUse = "配置文件正被其他程序使用!";

// What a role runs. Write jobs never end in success here: their port is missing or their
// panel never answers; only what they do to the image counts.
enum class Role { Defaults, WriteOverMissingPort, WriteOverSilentUdp };

const char* RoleName(Role role) {
    switch (role) {
        case Role::Defaults:
            return "defaults";
        case Role::WriteOverMissingPort:
            return "write over COM8";
        case Role::WriteOverSilentUdp:
            return "write over UDP";
    }
    return "";
}

struct Row {
    const char* name;
    bool imageExists;  // false: both start on a missing image and race to create it
    Role first;
    Role second;
    std::vector<int> staggersUs;  // how long after the first the second starts, by turn
    int maxIterations;
};

// One started process: its exit code (-1 when it did not end normally) and its stderr.
struct Ended {
    int exitCode = -1;
    std::string err;
};

// A process forked now and held at a pipe until released, so that two of them start as
// close together as the system allows. Everything exec needs is built before the fork.
class PausedCli {
  public:
    PausedCli(const std::vector<std::string>& args, const std::string& errPath) : args_(args) {
        args_.insert(args_.begin(), PANELCFG_CLI);
        for (auto& a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        if (::pipe(release_) != 0) return;
        pid_ = ::fork();
        if (pid_ != 0) {
            ::close(release_[0]);
            return;
        }
        ::close(release_[1]);
        char go;
        while (::read(release_[0], &go, 1) < 0) {
        }
        const int devNull = ::open("/dev/null", O_WRONLY);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(devNull, 1);
        ::dup2(err, 2);
        ::execv(argv_[0], argv_.data());
        ::_exit(127);
    }
    ~PausedCli() {
        Release();
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    PausedCli(const PausedCli&) = delete;
    PausedCli& operator=(const PausedCli&) = delete;

    bool Started() const { return pid_ > 0; }
    void Release() {
        if (release_[1] < 0) return;
        ::close(release_[1]);
        release_[1] = -1;
    }
    // Waits for the end, killing a process that outlives the deadline.
    int Wait(Clock::time_point deadline) {
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    std::vector<std::string> args_;
    std::vector<char*> argv_;
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
};

class ImageRaceTest : public ::testing::TestWithParam<Row> {
  protected:
    void SetUp() override {
        ::setenv("PANEL_COM8", (out_ / "no-such-port").c_str(), 1);
        // The factory image as this build makes it, in a directory of its own.
        testsupport::TempDir reference("image_race_reference");
        ASSERT_EQ(CreateImageIfMissing(reference / kImageFileName), ImageStatus::Ok);
        factory_ = testsupport::ReadBytes(reference / kImageFileName);
        ASSERT_FALSE(factory_.empty());
        // An image in use: every parameter byte that the defaults rewrite is changed.
        used_ = factory_;
        for (size_t at : {4000u, 4700u, 6060u, 6518u, 33728u, 37000u, 44000u}) used_[at] ^= 0x5A;
        silentPort_ = OpenSilentPort();
    }
    void TearDown() override {
        ::unsetenv("PANEL_COM8");
        if (silent_ >= 0) ::close(silent_);
    }

    // A UDP port that takes datagrams and never answers them.
    uint16_t OpenSilentPort() {
        silent_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (silent_ < 0 || ::bind(silent_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::getsockname(silent_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
            return 0;
        }
        return ntohs(a.sin_port);
    }

    std::vector<std::string> Args(Role role) const {
        const std::vector<std::string> dir = {"--dir", work_.Path().string()};
        std::vector<std::string> args = dir;
        switch (role) {
            case Role::Defaults:
                args.insert(args.end(), {"defaults", "--yes"});
                break;
            case Role::WriteOverMissingPort:
                args.insert(args.end(), {"write", "--all", "--com", "8"});
                break;
            case Role::WriteOverSilentUdp:
                args.insert(args.end(), {"--timeout", "1", "write", "--all", "--udp", "127.0.0.1",
                                         "--dport", std::to_string(silentPort_), "--sport", "0"});
                break;
        }
        return args;
    }

    // Starts both roles, the second staggerUs after the first, and waits for both.
    std::vector<Ended> Race(const Row& row, int staggerUs) {
        const std::string errs[] = {out_ / "first.err", out_ / "second.err"};
        PausedCli first(Args(row.first), errs[0]);
        PausedCli second(Args(row.second), errs[1]);
        if (!first.Started() || !second.Started()) return {};
        first.Release();
        if (staggerUs > 0) std::this_thread::sleep_for(std::chrono::microseconds(staggerUs));
        second.Release();
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        std::vector<Ended> ended(2);
        ended[0].exitCode = first.Wait(deadline);
        ended[1].exitCode = second.Wait(deadline);
        for (int i = 0; i < 2; ++i) {
            const Bytes err = testsupport::ReadBytes(errs[i]);
            ended[i].err.assign(err.begin(), err.end());
        }
        return ended;
    }

    std::vector<std::string> WorkNames() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(work_.Path())) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

    testsupport::TempDir work_{"image_race"};
    testsupport::TempDir out_{"image_race_out"};
    Bytes factory_;
    Bytes used_;
    int silent_ = -1;
    uint16_t silentPort_ = 0;
};

// Why a process that ended may have failed, or what is wrong with how it ended.
::testing::AssertionResult EndedAcceptably(Role role, const Ended& e) {
    auto failure = [&] {
        return ::testing::AssertionFailure()
               << RoleName(role) << " exited " << e.exitCode << ", stderr: " << e.err;
    };
    if (e.exitCode != 0 && e.exitCode != 1) return failure();
    // Racing for the image is never a reason to fail creating, opening or writing it.
    for (const char* wrong : {"创建文件失败!", "打开文件失败!", "读写文件失败!"}) {
        if (e.err.find(wrong) != std::string::npos) return failure();
    }
    if (role == Role::Defaults && e.exitCode == 1 && e.err.find(kInUse) == std::string::npos) {
        return failure() << " (a reset may fail only because the image is in use)";
    }
    if (role == Role::Defaults && e.exitCode == 0 && e.err.find(kInUse) != std::string::npos) {
        return failure() << " (a reset that found the image in use is no success)";
    }
    if (role != Role::Defaults && e.exitCode == 0) return failure() << " (nothing answers)";
    return ::testing::AssertionSuccess();
}

TEST_P(ImageRaceTest, NoProcessLeavesAWrongImageAndNoneSucceedsOverOne) {
    const Row& row = GetParam();
    ASSERT_NE(silentPort_, 0);
    const std::string image = work_ / kImageFileName;
    const auto giveUp = Clock::now() + std::chrono::seconds(3);
    for (int turn = 0; turn < row.maxIterations && Clock::now() < giveUp; ++turn) {
        const int stagger = row.staggersUs[turn % row.staggersUs.size()];
        SCOPED_TRACE(testing::Message()
                     << "turn " << turn << ", second after " << stagger << " us");
        std::filesystem::remove(image);
        if (row.imageExists) testsupport::WriteBytes(image, used_);

        const std::vector<Ended> ended = Race(row, stagger);
        ASSERT_EQ(ended.size(), 2u) << "could not start both processes";
        ASSERT_TRUE(EndedAcceptably(row.first, ended[0]));
        ASSERT_TRUE(EndedAcceptably(row.second, ended[1]));

        // A reset that reported success must have left the factory image; one that did not
        // must have left the image as it was. A missing image is always made whole.
        const bool resetDone = (row.first == Role::Defaults && ended[0].exitCode == 0) ||
                               (row.second == Role::Defaults && ended[1].exitCode == 0);
        const Bytes& expected = (!row.imageExists || resetDone) ? factory_ : used_;
        const Bytes actual = testsupport::ReadBytes(image);
        const auto differs =
            std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
        ASSERT_TRUE(actual == expected)
            << (&expected == &factory_ ? "not the factory image" : "not the image as it was")
            << ": length " << actual.size() << ", first difference at offset "
            << (differs.first - actual.begin());
        // A write that reached the panel leaves its record beside the image, and a reset or
        // a write the site's history; nothing else (no temporary file) may be left.
        std::vector<std::string> names = WorkNames();
        std::erase(names, std::string("PanelCfgV20.panel"));
        std::erase(names, std::string("PanelCfgV20-history.dat"));
        ASSERT_EQ(names, std::vector<std::string>{kImageFileName})
            << "only the image (and the panel record) is left in the directory";
    }
}

// Where the two processes meet depends on how far apart they start, so the second one's
// start sweeps across the first one's creating or writing, in steps of a fraction of it.
std::vector<int> Sweep(int fromUs, int toUs, int stepUs) {
    std::vector<int> staggers;
    for (int us = fromUs; us <= toUs; us += stepUs) staggers.push_back(us);
    return staggers;
}

const Row kRows[] = {
    {"CreateCreate", false, Role::Defaults, Role::Defaults, Sweep(0, 6000, 300), 60},
    {"CreateDefaults", false, Role::WriteOverMissingPort, Role::Defaults, Sweep(0, 6000, 600), 12},
    {"DefaultsDefaults", true, Role::Defaults, Role::Defaults, Sweep(0, 6000, 300), 60},
    // The write's run opens the image one start period (300 ms) after its start-up step,
    // so the reset is started across both.
    {"DefaultsWrite",
     true,
     Role::WriteOverMissingPort,
     Role::Defaults,
     {0, 2000, 150000, 290000, 300000, 310000},
     12},
    {"DefaultsWriteUdp", true, Role::WriteOverSilentUdp, Role::Defaults, {0, 300000, 700000}, 3},
};

INSTANTIATE_TEST_SUITE_P(Rows, ImageRaceTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
