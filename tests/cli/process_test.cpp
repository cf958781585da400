// panelcfg-cli run as a process, as scripts run it: its arguments, its exit status, what
// it prints where, and what it leaves in the panel and in the working directory.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "documents/utf8.h"
#include "download/e2e_fixture.h"
#include "model/factory_defaults.h"
#include "panelsim/command_line.h"
#include "platform/system/file.h"
#include "support/job_counts.h"
#include "support/temp_dir.h"

using namespace model;
using namespace panel_link;
using namespace download;

// Runs the command line as a child process and judges each run by its exit status, its two output
// streams, the files left in the current directory and, where a panel is involved, the memory and
// frame counters of a simulator living in the test process. RunCli starts the child, waits for it
// and returns an Outcome; CliTest supplies the working directory, the simulator and the arguments
// that point at it. A test prepares its image first, then starts the panel, because the port
// needed in the arguments is known only after that. The child inherits the current directory, so a
// relative name means the same file on both sides.
extern char** environ;

namespace {

using e2e::Bytes;
namespace fs = std::filesystem;

// exitCode stays -1 when the child could not be started or was ended by a signal, so it cannot be
// mistaken for the 0, 1 or 2 that the tests expect.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The bytes are taken over unchanged, so comparisons see the UTF-8 text and the line ends exactly
// as they were written.
std::string ReadText(const std::string& path) {
    const Bytes bytes = e2e::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the command line in the current directory with extra environment variables, its
// output caught in files; a run that outlives timeout is killed and fails the test.
Outcome RunCli(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {},
               std::chrono::seconds timeout = std::chrono::seconds(60)) {
    std::vector<std::string> argStore = {PANELCFG_CLI};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers point into the strings of argStore, so that vector must be complete before this
    // loop: a later insertion could move the strings and leave argv dangling.
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStore;
    // environ is read on every call, so a change that a test makes to its own environment
    // beforehand reaches the child too.
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    // Entries have the form NAME=value and are appended, not merged: a name the environment
    // already holds would appear twice, so pass names that are not set there.
    envStore.insert(envStore.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    // The process id keeps test programs running side by side apart. The files lie in the system's
    // temporary directory because anything in the current one would upset DirectoryIsEmpty. Calls
    // within one process share these names, so they must not overlap.
    const std::string outPath =
        (fs::temp_directory_path() / ("cli_out_" + std::to_string(::getpid()))).string();
    const std::string errPath = outPath + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these opens before the program starts, in the order they were added.
    // Descriptor 1 becomes a regular file, which is why the tool prints for a script and not for a
    // terminal. Descriptor 0 is left alone and is inherited.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    Outcome outcome;
    // posix_spawn takes argv[0] as a path without searching PATH, and returns an error number
    // instead of setting errno.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // An ASSERT macro returns void and cannot be used in a function returning Outcome, so the
        // failure is recorded and the untouched outcome handed back.
        ADD_FAILURE() << "cannot start " << argv[0];
        return outcome;
    }
    // The steady clock keeps the limit right even if the system time is changed during a run.
    const auto giveUp = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    // With WNOHANG, waitpid returns 0 as long as the child is running; once it returns the pid,
    // the child is reaped and status is filled in.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // After the kill a blocking waitpid follows, so that no zombie remains and nobody is still
        // writing the output files when they are read below. What the child printed until then is
        // still returned.
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "panelcfg-cli did not end within " << timeout.count() << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // For a child ended by a signal WIFEXITED is false, and exitCode keeps its -1.
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    outcome.out = ReadText(outPath);
    outcome.err = ReadText(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return outcome;
}

// Hidden files count as well. The answer means something only because RunCli keeps its own files
// elsewhere.
bool DirectoryIsEmpty() { return fs::is_empty(fs::current_path()); }

class CliTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_.Enter(); }
    // sim is null in tests that never call StartPanel.
    void TearDown() override {
        if (sim) sim->Stop();
    }
    // Port 0 lets the system pick a free port, and the one really bound is returned. A failed
    // start returns 0 and marks the test failed without ending it, since EXPECT does not return.
    uint16_t StartPanel(panelsim::SimOptions options = {}) {
        sim = std::make_unique<panelsim::PanelSimServer>(options);
        std::string error;
        const uint16_t port = sim->StartUdp("127.0.0.1", 0, &error);
        EXPECT_NE(port, 0) << error;
        return port;
    }
    // Source port 0 leaves the choice to the system, so a run cannot collide with a port that is
    // in use.
    std::vector<std::string> Udp(uint16_t port) {
        return {"--udp", "127.0.0.1", "--dport", std::to_string(port), "--sport", "0"};
    }
    std::vector<std::string> Write(const std::vector<std::string>& job, uint16_t port) {
        std::vector<std::string> args = {"write"};
        args.insert(args.end(), job.begin(), job.end());
        const auto udp = Udp(port);
        args.insert(args.end(), udp.begin(), udp.end());
        return args;
    }

    std::unique_ptr<panelsim::PanelSimServer> sim;

  private:
    testsupport::TempDir dir_{"panelcfg_cli"};
    ScopedEnv accessCode_{"PANEL_ACCESS_CODE", std::nullopt};
};

// The list pins fragments of the help text, so a renamed command, option or item has to be changed
// here as well. The empty directory shows that asking for help does not create an image.
TEST_F(CliTest, HelpNamesEveryCommandJobTransportAndItemAndTouchesNothing) {
    const Outcome o = RunCli({"--help"});
    EXPECT_EQ(o.exitCode, 0);
    EXPECT_EQ(o.err, "");
    for (const char* text :
         {"write JOB TRANSPORT",
          "defaults --yes",
          "verify-dump FILE",
          "diff A B",
          "export [--format text|csv|json|html] [--since LABEL] [--show-passwords] [--output FILE]",
          "history [--format text|json]",
          "restore N --yes",
          "label N TEXT",
          "site-info [--set KEY=VALUE]... [--format text|json]",
          "import-zones FILE.csv",
          "--all",
          "--names",
          "--items LIST",
          "--boot",
          "--voice",
          "--com N",
          "--udp IP --dport PORT --sport PORT",
          "PANEL_COMN",
          "PANEL_ACCESS_CODE",
          "--dir DIR",
          "passwords",
          "printer",
          "comm",
          "dev-attr",
          "dev-names",
          "zone-types",
          "zone-names",
          "zone-links",
          "kp-times",
          "kp-follow",
          "kp-devices",
          "phones",
          "centre",
          "remote",
          "ip",
          "Exit status"}) {
        EXPECT_NE(o.out.find(text), std::string::npos) << text;
    }
    EXPECT_TRUE(DirectoryIsEmpty());
}

// reason is a fragment to be found somewhere in stderr, not the whole message.
struct BadArguments {
    std::vector<std::string> args;
    const char* reason;
};
// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// BadArguments. With it a failing case shows its command line instead of raw bytes.
void PrintTo(const BadArguments& b, std::ostream* os) {
    *os << "panelcfg-cli";
    for (const std::string& a : b.args) *os << " '" << a << "'";
}

class CliBadArgumentsTest : public CliTest, public ::testing::WithParamInterface<BadArguments> {};

// Exit status 2 stands for a command line that cannot be used, while 1 is left for a run that was
// started and failed. Empty stdout keeps a script from reading the complaint as a result.
TEST_P(CliBadArgumentsTest, ExitTwoWithTheReasonBeforeTheImageIsMade) {
    const Outcome o = RunCli(GetParam().args);
    EXPECT_EQ(o.exitCode, 2);
    EXPECT_NE(o.err.find(GetParam().reason), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("--help"), std::string::npos) << "points to the help";
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(DirectoryIsEmpty()) << "the image must not be created for bad arguments";
}

using Args = std::vector<std::string>;
// Several rows sit just outside a limit: 0 and 9 around COM 1 to 8, and 65535 above the highest
// port. Port 0 is refused for --dport, though --sport accepts it. "1x" and "4o17" check that a
// number is not read merely up to its first wrong character, and "ip," leaves an empty last item.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadArgumentsTest,
    ::testing::Values(
        BadArguments{{}, "no command given"},
        BadArguments{{"frobnicate"}, "unknown command 'frobnicate'"},
        BadArguments{{"write"}, "write needs a job"},
        BadArguments{{"write", "--all"}, "write needs a transport"},
        BadArguments{{"write", "--all", "--names", "--com", "1"}, "exactly one job"},
        BadArguments{{"write", "--boot", "--items", "ip", "--com", "1"}, "exactly one job"},
        BadArguments{{"write", "--all", "--com"}, "--com needs a value"},
        BadArguments{{"write", "--all", "--com", "9"}, "from 1 to 8"},
        BadArguments{{"write", "--all", "--com", "0"}, "from 1 to 8"},
        BadArguments{{"write", "--all", "--com", "1x"}, "from 1 to 8"},
        BadArguments{{"write", "--all", "--com", "1", "--udp", "127.0.0.1"},
                     "exactly one transport"},
        BadArguments{{"write", "--items", "ip,bogus", "--com", "1"}, "unknown item 'bogus'"},
        BadArguments{{"write", "--items", "", "--com", "1"}, "comma-separated list"},
        BadArguments{{"write", "--items", "ip,", "--com", "1"}, "comma-separated list"},
        BadArguments{{"write", "--all", "--udp", "10.0.0.256", "--dport", "1", "--sport", "2"},
                     "not an IPv4 address"},
        BadArguments{{"write", "--all", "--udp", "10.0.0", "--dport", "1", "--sport", "2"},
                     "not an IPv4 address"},
        BadArguments{{"write", "--all", "--udp", "127.0.0.1", "--dport", "0", "--sport", "2"},
                     "--dport needs a port number from 1 to 65534"},
        BadArguments{{"write", "--all", "--udp", "127.0.0.1", "--dport", "65535", "--sport", "2"},
                     "--dport needs a port number"},
        BadArguments{{"write", "--all", "--udp", "127.0.0.1", "--dport", "1", "--sport", "-1"},
                     "--sport needs a port number from 0 to 65534"},
        BadArguments{{"write", "--all", "--udp", "127.0.0.1", "--dport", "1", "--sport", "4o17"},
                     "--sport needs a port number from 0 to 65534"},
        BadArguments{{"write", "--all", "--udp", "127.0.0.1", "--sport", "1"},
                     "--udp needs --dport"},
        BadArguments{{"write", "--all", "--udp", "127.0.0.1", "--dport", "1"},
                     "--udp needs --sport"},
        BadArguments{{"write", "--all", "--com", "1", "--dport", "5"}, "belong to --udp"},
        BadArguments{{"write", "--all", "--com", "1", "--frob"}, "unknown option '--frob'"},
        BadArguments{{"write", "--all", "--com", "1", "--timeout", "0"}, "--timeout needs"},
        BadArguments{{"write", "--all", "--com", "1", "extra"}, "unexpected argument 'extra'"},
        BadArguments{{"write", "--all=1", "--com", "1"}, "--all takes no value"},
        BadArguments{{"defaults"}, "add --yes to confirm"},
        BadArguments{{"defaults", "--yes", "--all"}, "--all belongs to 'write'"},
        BadArguments{{"write", "--all", "--com", "1", "--yes"}, "--yes belongs to 'defaults'"},
        BadArguments{{"verify-dump"}, "needs the dump FILE"},
        BadArguments{{"--dir", "/nonexistent/panelcfg", "defaults", "--yes"},
                     "--dir: cannot enter"}));

TEST_F(CliTest, DefaultsCreateTheImageAndPutBackFactoryValues) {
    const Outcome first = RunCli({"defaults", "--yes"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.err, "");
    const Bytes factory = e2e::ReadFileBytes(kImageFileName);
    // The edit below writes at offsets 4000 to 4005, so the size is asserted before anything is
    // indexed.
    ASSERT_GE(factory.size(), 32768u);

    // P-PWS, the six-digit text at 4000, changed as an editor would.
    Bytes edited = factory;
    std::fill(edited.begin() + 4000, edited.begin() + 4006, uint8_t('0'));
    // If the factory text were already six zeros, the edit would change nothing and the comparison
    // at the end would prove nothing.
    ASSERT_NE(edited, factory);
    e2e::WriteFileBytes(kImageFileName, edited);

    const Outcome second = RunCli({"defaults", "--yes"});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(e2e::ReadFileBytes(kImageFileName), factory);
}

// The image must appear in the named folder and not in the directory the command was given in;
// checking only the first would miss a tool that creates both.
TEST_F(CliTest, DirPointsTheToolAtAnotherDirectory) {
    fs::create_directory("site");
    const Outcome o = RunCli({"--dir", "site", "defaults", "--yes"});
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_TRUE(fs::exists(fs::path("site") / kImageFileName));
    EXPECT_FALSE(fs::exists(kImageFileName));
}

TEST_F(CliTest, WriteAllOverUdpLeavesThePanelEqualToTheImageAndVerifyDumpAgrees) {
    e2e::WritePatternImage();
    const uint16_t port = StartPanel();

    const Outcome o = RunCli(Write({"--all"}, port));

    EXPECT_EQ(o.exitCode, 0) << o.err;
    // The closing box goes to stderr even when the write succeeds; stdout carries the status
    // lines.
    EXPECT_EQ(o.err, "写完成!\n");
    // Not a terminal: plain status lines, each text once, ending with the run's end.
    // The link's start shows first, as in the window's status.
    EXPECT_TRUE(o.out.starts_with("IP已启动 本机 127.0.0.1:")) << o.out;
    EXPECT_NE(o.out.find("\nWriting all parameters over UDP to 127.0.0.1"), std::string::npos)
        << o.out;
    // The newlines on both sides demand a whole line, so a figure run together with other text
    // does not match.
    EXPECT_NE(o.out.find("\n00.0-->100\n"), std::string::npos);
    EXPECT_NE(o.out.find("\n06.0-->50\n"), std::string::npos);
    // A carriage return would mean that progress was being redrawn in place, which is of no use in
    // a file.
    EXPECT_EQ(o.out.find("\r"), std::string::npos);
    EXPECT_TRUE(o.out.ends_with("\n15.0-->100\n写完毕!\n")) << o.out;
    std::vector<e2e::Range> all;
    for (const auto& group : e2e::kGroupRanges) all.insert(all.end(), group.begin(), group.end());
    // One copy of the memory serves both the comparison and the dump, so verify-dump judges
    // exactly the bytes checked here.
    const Bytes memory = sim->Memory();
    EXPECT_TRUE(e2e::MemoryHolds(memory, e2e::ImageOver(all)));

    std::string error;
    ASSERT_TRUE(panelsim::WriteMemoryDump("panel.bin", memory, &error)) << error;
    const Outcome same = RunCli({"verify-dump", "panel.bin"});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_NE(same.out.find("equals PanelCfgV20.pel over groups 0 to 15"), std::string::npos);
    EXPECT_NE(same.out.find("erased (0xFF)"), std::string::npos);

    Bytes changed = memory;
    // Flipping one bit guarantees a difference whatever the pattern holds there. The message must
    // give both the address, 15000 + 300 = 15300, and the offset within its group, 300.
    changed[15000 + 300] ^= 0x01;  // inside ZONE-NAME
    e2e::WriteFileBytes("panel.bin", changed);
    const Outcome differs = RunCli({"verify-dump", "panel.bin"});
    EXPECT_EQ(differs.exitCode, 1);
    EXPECT_NE(differs.err.find("15300 (ZONE-NAME byte 300)"), std::string::npos) << differs.err;
}

TEST_F(CliTest, SelectedItemsWriteOnlyTheirGroups) {
    e2e::WritePatternImage();
    const uint16_t port = StartPanel();

    // The items are given out of order and one of them twice. The status line must name each once,
    // passwords before remote, and the expected memory is built from groups 0 and 15 alone.
    const Outcome o = RunCli(Write({"--items", "remote,passwords,remote"}, port));

    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_NE(o.out.find("selected items: passwords, remote over UDP"), std::string::npos) << o.out;
    EXPECT_TRUE(e2e::MemoryHolds(sim->Memory(), e2e::ImageOver(e2e::GroupRanges({0, 15}))));
}

TEST_F(CliTest, ASilentPanelEndsInTheFailureBoxAndExitOne) {
    panelsim::SimOptions silent;
    // With 0 the simulator answers nothing from the first frame on, yet it still counts what
    // arrives.
    silent.silentAfter = 0;
    const uint16_t port = StartPanel(silent);

    const Outcome o = RunCli(Write({"--boot"}, port));

    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.out.ends_with("\n通讯失败!\n")) << o.out;
    EXPECT_EQ(o.err, std::string(e2e::kFailedBox) + "\n");
    // Without an answer the run stops after exactly ten frames; a change to the number of tries
    // shows up here.
    EXPECT_EQ(sim->GetCounters().frames, 10u);
}

TEST_F(CliTest, TimeoutGivesUpARunThatHasNotEnded) {
    panelsim::SimOptions silent;
    silent.silentAfter = 0;
    const uint16_t port = StartPanel(silent);
    std::vector<std::string> args = Write({"--boot"}, port);
    // --timeout is placed before the command here, ahead of write.
    args.insert(args.begin(), {"--timeout", "1"});

    const Outcome o = RunCli(args);

    EXPECT_EQ(o.exitCode, 1);
    EXPECT_NE(o.err.find("gave up after 1 s"), std::string::npos) << o.err;
    // The same silent panel receives ten frames when the run ends by itself, as the test above
    // shows. Fewer than ten means that the time limit ended it.
    EXPECT_LT(sim->GetCounters().frames, 10u);
}

TEST_F(CliTest, StartFailuresExitOneWithTheirBox) {
    // One panel serves all the cases below, so the frame count at the end covers them together:
    // none of these failures may send it anything.
    const uint16_t port = StartPanel();
    {
        const Outcome o = RunCli(Write({"--voice"}, port));
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err, "语音文件PanelAlarmAudio.wav不存在!请核实文件及名称\n");
    }
    {
        // PANEL_COM2 says which device stands for COM2. The first line on stderr is the box, the
        // second names the device that was tried.
        const Outcome o =
            RunCli({"write", "--all", "--com", "2"}, {"PANEL_COM2=/nonexistent/panel-tty"});
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_NE(o.out.find("over COM2 (/nonexistent/panel-tty)"), std::string::npos) << o.out;
        EXPECT_EQ(o.err,
                  "串口被占用或不存在！如果中心监控软件在运行，请退出中心软件程序\n"
                  "串口设备不存在: /nonexistent/panel-tty\n");
    }
    {
        const Outcome o = RunCli({"write", "--all", "--port", "/nonexistent/ttyUSB0"});
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_NE(o.out.find("over /nonexistent/ttyUSB0\n"), std::string::npos) << o.out;
        EXPECT_EQ(o.err,
                  "串口被占用或不存在！如果中心监控软件在运行，请退出中心软件程序\n"
                  "串口设备不存在: /nonexistent/ttyUSB0\n");
    }
    {
        // A device that opens but is no serial port is neither held nor missing.
        const Outcome o = RunCli({"write", "--all", "--port", "/dev/null"});
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err, "串口无法使用！\n/dev/null 不是串口设备，或不接受串口的设置\n");
    }
    {
        // The source port held by another socket: the start's own box, and no job pressed.
        const int holder = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        // The rest of the address is zero: port 0 makes bind pick a free port, and the any-address
        // holds that port on every local IPv4 address, the loopback included. getsockname then
        // tells which port it was, and the socket must stay open until the run has ended.
        at.sin_family = AF_INET;
        ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        socklen_t length = sizeof at;
        ::getsockname(holder, reinterpret_cast<sockaddr*>(&at), &length);
        const Outcome o =
            RunCli({"write", "--all", "--udp", "127.0.0.1", "--dport", std::to_string(port),
                    "--sport", std::to_string(ntohs(at.sin_port))});
        ::close(holder);
        EXPECT_EQ(o.exitCode, 1);
        EXPECT_EQ(o.err, "UDP源端口被其他应用程序占用!\n可换一个源端口，或填 0 由系统选择空闲端口。\n");
        // The link never started, so not even the first status line may appear.
        EXPECT_EQ(o.out, "");
    }
    EXPECT_EQ(sim->GetCounters().frames, 0u);
}

TEST_F(CliTest, WithoutAnImageTheBootAndVoiceJobsStillWrite) {
    // A directory where the image should be: it can be neither opened nor created, even
    // by root.
    fs::create_directory(kImageFileName);
    constexpr uint32_t kVoiceBytes = 200;
    e2e::WriteFileBytes(kVoiceFileName, Bytes(kVoiceBytes, 0x33));
    const uint16_t port = StartPanel();
    struct Case {
        const char* job;
        int exitCode;
        std::string box;
    };
    // The cases share one panel and the counters add up over them. The total below therefore
    // allows for the boot and voice frames only, which also shows that the refused --all stored
    // nothing.
    const Case cases[] = {
        {"--boot", 0, "写完成!"},
        {"--voice", 0, "写完成!"},
        // The directory is there: the refusal says what it is.
        {"--all", 1,
         platform::WithFileReason("配置文件不存在!重新启动该软件",
                                  platform::FileProblem::NotRegular)},
    };
    for (const Case& c : cases) {
        const Outcome o = RunCli(Write({c.job}, port));
        EXPECT_EQ(o.exitCode, c.exitCode) << c.job << ": " << o.err;
        // Each run first reports that the image could not be created and then gives its own
        // result, so stderr holds exactly two lines.
        EXPECT_EQ(o.err, std::string("创建文件失败!\n") + c.box + "\n") << c.job;
    }
    // The map text, and the voice file with its trailer (each frame once: a resend that a
    // loaded machine made is stored again).
    EXPECT_EQ(sim->GetCounters().stored - sim->GetCounters().storedAgain,
              testsupport::BootFrames() + testsupport::VoiceFrames(kVoiceBytes));
}

// The image commands as a script runs them: a zone table exported from one site folder
// (--dir), edited and imported from a path relative to where the command was given, and
// the two images compared.
TEST_F(CliTest, ExportEditImportAndDiffAcrossSiteFolders) {
    fs::create_directory("site");
    ASSERT_EQ(ImageStatus::Ok, CreateImageIfMissing("site/PanelCfgV20.pel"));
    // The copy is taken before the import, so diff later has an unchanged left side.
    fs::copy_file("site/PanelCfgV20.pel", "before.pel");

    const Outcome exported = RunCli({"--dir", "site", "export", "--format", "csv"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    std::string csv = exported.out;
    // Chinese headings, the device's name beside its number, the factory name as a
    // spreadsheet would show it.
    EXPECT_TRUE(csv.starts_with(std::string(documents::kUtf8Bom) + "设备号,设备名称,防区号,"));
    // The leading newline ties the match to the start of a row. Only the name and the type are
    // replaced, and the remaining columns of device 003, zone 2 go back as they were exported.
    const std::string row = "\n003,03号设备,2,003设备防区2,立即,";
    const size_t at = csv.find(row);
    ASSERT_NE(at, std::string::npos) << csv.substr(0, 400);
    csv.replace(at, row.size(), "\n003,03号设备,2,后门,火警,");
    // The table lies beside the site folder, not in it: the import below must find zones.csv from
    // the starting directory although --dir points to site.
    e2e::WriteFileBytes("zones.csv", Bytes(csv.begin(), csv.end()));

    const Outcome imported = RunCli({"--dir", "site", "import-zones", "zones.csv"});
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    // Either side of diff may be an image file or a site folder. The status is 0 for equal images,
    // 1 for differences and 2 when a side cannot be read, so a script can tell a difference from a
    // failure.
    const Outcome differs = RunCli({"diff", "before.pel", "site"});
    EXPECT_EQ(differs.exitCode, 1) << differs.err;
    // The left argument's value stands before the arrow, and two lines for two edited cells show
    // that the import changed nothing else that diff reports.
    EXPECT_EQ(differs.out,
              "设备 003 防区 2 名称:  003设备防区2 → 后门\n设备 003 防区 2 类型: 立即 → 火警\n");
    EXPECT_EQ(RunCli({"diff", "site", "site/PanelCfgV20.pel"}).exitCode, 0);
    const Outcome missing = RunCli({"diff", "site", "nowhere"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("cannot read an image at 'nowhere'"), std::string::npos);
    // Without --show-passwords the export must print asterisks in place of the password.
    const Outcome masked = RunCli({"--dir", "site", "export"});
    EXPECT_NE(masked.out.find("管理员密码: ******"), std::string::npos) << masked.err;
}

}  // namespace
