// panelcfg-cli: the main window's write jobs and defaults reset without a display. It sets
// the controls and presses the buttons a person would press, on the headless backend with
// a real-time event loop, so a write from the command line follows exactly the path of a
// write from the window.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/config_tool_app.h"
#include "app/config_tool_dlg.h"
#include "app/main_window_ids.h"
#include "download/download_group.h"
#include "download/download_run.h"
#include "link/serial_port.h"
#include "link/udp_channel.h"
#include "model/config_image.h"
#include "model/param_map.h"
#include "model/text_rules.h"
#include "platform/console.h"
#include "platform/dialog.h"
#include "platform/headless/headless_backend.h"

namespace {

constexpr const char* kProgram = "panelcfg-cli";

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// The shell's usual value for a program ended by Ctrl-C: 128 plus signal number 2.
constexpr int kExitInterrupted = 130;

using namespace mainwin;

// Write() compares the run's first message with this text to decide the exit status, so it must
// match the window's wording exactly.
constexpr const char* kWriteDoneMessage = "写完成!";
constexpr int kPortBox = kComPortBox;
constexpr int kComPortCount = 8;  // COM1 to COM8; the box's ninth item is empty
// The dialog number under which Defaults() prepares its answer and later looks for the
// confirmation in the modal log.
constexpr int kDefaultsDialog = 138;

// The keys of the main window's item check boxes, in the order the window lists them.
struct ItemKey {
    const char* key;
    int controlId;
};
// Used to read --items, to name the choices in an error and to set the window's boxes. A box that
// is not listed here is neither set nor cleared by Write().
constexpr ItemKey kItemKeys[] = {
    {"passwords", 1011}, {"printer", 1012},    {"comm", 1013},       {"dev-attr", 1014},
    {"dev-names", 1015}, {"zone-types", 1016}, {"zone-names", 1017}, {"zone-links", 1018},
    {"kp-times", 1019},  {"kp-follow", 1020},  {"kp-devices", 1021}, {"phones", 1022},
    {"centre", 1023},    {"remote", 1025},     {"ip", 1026},
};

enum class Command { Help, Write, Defaults, VerifyDump };
enum class Job { Names, Items, All, Boot, Voice };

// Ties a job's option on the command line to the button that starts it and to the words printed
// before the run.
struct JobInfo {
    Job job;
    const char* option;
    int button;
    const char* description;
};
constexpr JobInfo kJobs[] = {
    {Job::Names, "--names", kWriteNamesButton, "the device and zone names"},
    {Job::Items, "--items", kWriteSelectedButton, "the selected items"},
    {Job::All, "--all", kWriteAllButton, "all parameters"},
    {Job::Boot, "--boot", kWriteBootButton, "the boot file (the parameter map text)"},
    {Job::Voice, "--voice", kWriteVoiceButton, "the voice file PanelAlarmAudio.wav"},
};

// What the command line asked for. An optional left empty means that the option was not given,
// which the checks at the end of ParseArguments depend on.
struct Options {
    Command command = Command::Help;
    std::string dir;
    std::optional<int64_t> timeoutMs;
    // write
    std::optional<Job> job;
    std::vector<int> items;  // check box numbers, in the order given, no repeats
    std::optional<int> com;
    // The address and the ports stay text because they are typed into the window's fields as they
    // are.
    std::optional<std::string> deviceIp;
    std::optional<std::string> destinationPort;
    std::optional<std::string> sourcePort;
    // defaults
    bool confirmed = false;
    // verify-dump
    std::string dumpPath;
};

// Exactly one side counts: with options empty, error says why; otherwise error is the empty
// string.
struct Parsed {
    std::optional<Options> options;
    std::string error;
};

// The items, jobs and limits are written out by hand here, so a change to kItemKeys, kJobs or the
// accepted ranges needs a change in this text too.
std::string HelpText() {
    return R"(Usage:
  panelcfg-cli [--dir DIR] [--timeout SECONDS] write JOB TRANSPORT
  panelcfg-cli [--dir DIR] defaults --yes
  panelcfg-cli [--dir DIR] verify-dump FILE
  panelcfg-cli --help

Writes the configuration image PanelCfgV20.pel (and the voice file
PanelAlarmAudio.wav) of the current directory into the alarm panel, exactly as the
configuration tool's window does, for machines without a display. When the image is
missing it is created with the factory values first, as the window does at start-up.

write JOB TRANSPORT
  Writes one job into the panel. The status line shows group.entry-->percent of the
  entry being written (a progress bar with bytes and time left on a terminal); each
  message the window would show in a box is printed on stderr.

  JOB, exactly one of:
    --all             all parameters (groups 0 to 15)
    --names           the device names and the zone names
    --items LIST      the items in LIST (at least one; an empty LIST is a bad
                      argument), comma-separated, from:
                        passwords   printer     comm        dev-attr    dev-names
                        zone-types  zone-names  zone-links  kp-times    kp-follow
                        kp-devices  phones      centre      remote      ip
    --boot            the boot file: the parameter map text
    --voice           the voice file PanelAlarmAudio.wav (at most 163840 bytes)

  TRANSPORT, exactly one of:
    --com N           serial port COM N, N from 1 to 8, at 9600 baud. Its device is
                      the path in the environment variable PANEL_COMN when set
                      (e.g. PANEL_COM1=/dev/ttyUSB0), otherwise /dev/ttyS(N-1).
    --udp IP --dport PORT --sport PORT
                      UDP to the panel at IPv4 address IP, destination port PORT
                      (1 to 65534), sent from local port PORT (0 to 65534; 0 lets
                      the system pick a free one).

defaults --yes
  Resets every parameter of the image to its factory value, as the window's
  defaults button does after its confirmation. --yes is that confirmation.

verify-dump FILE
  Compares a dump of the panel memory (as 'panelsim --dump FILE' writes it) with the
  image over every parameter that 'write --all' writes, and reports the first
  difference. Also says whether the rest of the dump is still erased (0xFF).

Options:
  --dir DIR           work in DIR instead of the current directory
  --timeout SECONDS   give up a write that has not ended after SECONDS (default:
                      wait as long as the run goes on, as the window does)
  -h, --help          show this text

Environment:
  PANEL_ACCESS_CODE   the six-character access code the panel expects (default CFG300)
  PANEL_COMn          the device of serial port COMn

Exit status: 0 when the job ended with "写完成!" (or the command succeeded),
1 when the run or the command failed, 2 for bad arguments (nothing is touched then),
130 when interrupted.

Example, against the simulated panel:
  panelsim --udp 127.0.0.1:4017 --dump panel.bin &
  panelcfg-cli write --all --udp 127.0.0.1 --dport 4017 --sport 0
  kill %1; wait; panelcfg-cli verify-dump panel.bin
)";
}

// Decimal digits only, no sign, at most max.
std::optional<int64_t> ParseWholeNumber(std::string_view text, int64_t max) {
    // Eighteen digits stay below 10^18 and so fit an int64_t, which spares an overflow test in the
    // loop. Leading zeros count towards the eighteen.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // For "42" the value goes from 0 to 4 and then to 42.
        value = value * 10 + (c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

std::string ItemKeyList() {
    std::string list;
    for (const ItemKey& k : kItemKeys) {
        if (!list.empty()) list += ",";
        list += k.key;
    }
    return list;
}

Parsed Usage(std::string error) { return {std::nullopt, std::move(error)}; }

// Works in two passes: the loop takes options and words in whatever order they come, then the
// checks below it look at the combination. It changes nothing outside its result, so a bad command
// line is refused before any file or port is touched.
Parsed ParseArguments(const std::vector<std::string>& args) {
    Options o;
    std::optional<Command> command;
    std::vector<std::string> positional;

    // These take a value, either after an equals sign or as the next argument. A new option with a
    // value must be added here, or it never reaches the branches below.
    auto isValued = [](std::string_view option) {
        return option == "--dir" || option == "--timeout" || option == "--items" ||
               option == "--com" || option == "--udp" || option == "--dport" || option == "--sport";
    };

    for (size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> value;
        if (option.starts_with("--")) {
            // The split is at the first equals sign, so --dir=a=b names the directory a=b. Words
            // without the two dashes are left whole.
            if (size_t equals = option.find('='); equals != std::string::npos) {
                value = option.substr(equals + 1);
                option.resize(equals);
            }
        }
        // Help ends the parsing at once, so mistakes after it go unreported while those before it
        // have already been returned.
        if (option == "-h" || option == "--help") {
            if (value) return Usage(option + " takes no value");
            o.command = Command::Help;
            return {o, ""};
        }
        if (isValued(option)) {
            if (!value) {
                if (i + 1 >= args.size()) return Usage(option + " needs a value");
                // The next argument is taken as the value whatever it looks like, even when it
                // starts with dashes, and is skipped by the loop.
                value = args[++i];
            }
            if (option == "--dir") {
                // An empty directory is refused because main() reads an empty dir as the option
                // not being given.
                if (value->empty()) return Usage("--dir needs a directory");
                o.dir = *value;
            } else if (option == "--timeout") {
                auto seconds = ParseWholeNumber(*value, 1000000);
                if (!seconds || *seconds == 0) {
                    return Usage("--timeout needs a whole number of seconds from 1 to 1000000");
                }
                // At most 1000000 seconds, so the milliseconds stay within 10^9.
                o.timeoutMs = *seconds * 1000;
            } else if (option == "--items") {
                // --items is a job as well as a list, so it clashes with the other job options and
                // with a second --items.
                if (o.job)
                    return Usage(
                        "give exactly one job: --all, --names, --items, --boot or --voice");
                o.job = Job::Items;
                std::set<int> seen;
                size_t start = 0;
                // For "phones,ip" the first comma is at 6, giving "phones", and start moves to 7.
                // No further comma is found, so substr takes the rest, "ip", and the loop ends.
                for (;;) {
                    size_t comma = value->find(',', start);
                    std::string key = value->substr(start, comma - start);
                    auto it = std::find_if(std::begin(kItemKeys), std::end(kItemKeys),
                                           [&](const ItemKey& k) { return key == k.key; });
                    // Catches an empty list, two commas in a row and a comma at either end.
                    if (key.empty()) {
                        return Usage("--items needs a comma-separated list of items from " +
                                     ItemKeyList());
                    }
                    if (it == std::end(kItemKeys)) {
                        return Usage("--items: unknown item '" + key + "'; the items are " +
                                     ItemKeyList());
                    }
                    // A repeated item is dropped without an error and keeps its first place.
                    if (seen.insert(it->controlId).second) o.items.push_back(it->controlId);
                    if (comma == std::string::npos) break;
                    start = comma + 1;
                }
            } else if (option == "--com") {
                // One test refuses both a mix of transports and the same one given twice.
                if (o.com || o.deviceIp)
                    return Usage("give exactly one transport: --com N or --udp IP");
                auto n = ParseWholeNumber(*value, kComPortCount);
                if (!n || *n == 0)
                    return Usage("--com needs a port number from 1 to 8 (COM1 to COM8)");
                o.com = static_cast<int>(*n);
            } else if (option == "--udp") {
                if (o.com || o.deviceIp)
                    return Usage("give exactly one transport: --com N or --udp IP");
                // Checked here by the window's own rule, so a bad address is an argument
                // error and not a message box after the image has been touched.
                if (!ParseIpv4Text(*value)) {
                    return Usage("--udp: '" + *value +
                                 "' is not an IPv4 address such as 10.0.0.190");
                }
                o.deviceIp = *value;
            } else if (option == "--dport" || option == "--sport") {
                const bool destination = option == "--dport";
                // A reference, so the value stored below lands in the option that was named.
                auto& slot = destination ? o.destinationPort : o.sourcePort;
                if (slot) return Usage(option + " given twice");
                // Port 0 is no destination; 65535 is the value the window reads as an error.
                auto port = ParseWholeNumber(*value, kPortTextError - 1);
                if (!port || (destination && *port == 0)) {
                    return Usage(option + " needs a port number from " + (destination ? "1" : "0") +
                                 " to 65534");
                }
                // Converting back from the number drops leading zeros: 04017 reaches the window as
                // 4017.
                slot = std::to_string(*port);
            }
            continue;
        }
        // What is left is a flag, a job or a plain word, and none of these may carry an equals
        // sign and a value.
        if (value) return Usage(option + " takes no value");
        if (auto it = std::find_if(std::begin(kJobs), std::end(kJobs),
                                   [&](const JobInfo& j) { return option == j.option; });
            it != std::end(kJobs)) {
            if (o.job)
                return Usage("give exactly one job: --all, --names, --items, --boot or --voice");
            o.job = it->job;
            continue;
        }
        if (option == "--yes") {
            o.confirmed = true;
            continue;
        }
        // This covers a single dash as well, so a dump file whose name starts with one must be
        // given with a path, such as ./-dump.
        if (option.starts_with("-")) return Usage("unknown option '" + option + "'");
        positional.push_back(option);
    }

    if (positional.empty()) return Usage("no command given: write, defaults or verify-dump");
    const std::string& name = positional[0];
    if (name == "write") {
        command = Command::Write;
    } else if (name == "defaults") {
        command = Command::Defaults;
    } else if (name == "verify-dump") {
        command = Command::VerifyDump;
    } else if (name == "help") {
        // The plain word does the same as --help and returns before the checks on the other
        // options.
        o.command = Command::Help;
        return {o, ""};
    } else {
        return Usage("unknown command '" + name + "': use write, defaults or verify-dump");
    }
    o.command = *command;

    // --dir is not in this list because every command accepts it.
    const bool writeOptions =
        o.job || o.com || o.deviceIp || o.destinationPort || o.sourcePort || o.timeoutMs;
    if (o.command != Command::Write && writeOptions) {
        return Usage("job, transport and --timeout options belong to 'write'");
    }
    if (o.command != Command::Defaults && o.confirmed) return Usage("--yes belongs to 'defaults'");

    switch (o.command) {
        case Command::Write:
            if (positional.size() > 1) return Usage("unexpected argument '" + positional[1] + "'");
            if (!o.job)
                return Usage("write needs a job: --all, --names, --items LIST, --boot or --voice");
            if (!o.com && !o.deviceIp) {
                // Ports without an address most likely mean a forgotten --udp, so that gets its
                // own message.
                if (o.destinationPort || o.sourcePort)
                    return Usage("--dport and --sport need --udp IP");
                return Usage(
                    "write needs a transport: --com N or --udp IP --dport PORT --sport PORT");
            }
            if (o.com && (o.destinationPort || o.sourcePort)) {
                return Usage("--dport and --sport belong to --udp, not --com");
            }
            // Both ports must be given: there is no default, and port 0 has to be asked for
            // explicitly.
            if (o.deviceIp && !o.destinationPort) return Usage("--udp needs --dport PORT");
            if (o.deviceIp && !o.sourcePort)
                return Usage("--udp needs --sport PORT (0 for any free port)");
            break;
        case Command::Defaults:
            if (positional.size() > 1) return Usage("unexpected argument '" + positional[1] + "'");
            if (!o.confirmed) {
                return Usage(
                    "defaults resets every parameter of PanelCfgV20.pel to its factory "
                    "value; add --yes to confirm");
            }
            break;
        case Command::VerifyDump:
            if (positional.size() < 2) return Usage("verify-dump needs the dump FILE");
            if (positional.size() > 2) return Usage("unexpected argument '" + positional[2] + "'");
            o.dumpPath = positional[1];
            break;
        // Not reached, since help has returned above; it keeps the switch complete.
        case Command::Help:
            break;
    }
    return {o, ""};
}

// The handler does nothing but set this flag, as little else is allowed inside a signal handler.
// Write() tests it in its wait condition and again after the wait.
volatile std::sig_atomic_t interrupted = 0;
extern "C" void OnInterrupt(int) { interrupted = 1; }

// Prints the status edit as the run changes it and the message boxes as they appear.
class Reporter : public platform::DialogView {
  public:
    // With bar set, progress is redrawn in place on one line; without it each new status text gets
    // a line of its own, which suits a file or a pipe.
    Reporter(const CConfigToolDlg& dlg, bool bar) : dlg_(dlg), bar_(bar) {}

    // The arrow tells the two kinds of status apart: a text with it is progress, and a text
    // without it ends the run.
    void ControlChanged(int id) override {
        if (id != kStatusEdit) return;
        std::string text = dlg_.GetWindowText(kStatusEdit);
        if (text.find("-->") == std::string::npos) {
            // The end of a run: its own line, after a bar brought up to date.
            if (barShown_) DrawBar(true);
            EndBarLine();
            std::printf("%s\n", text.c_str());
            std::fflush(stdout);
            // Forgotten so that the next progress text is printed even when it equals the last
            // one.
            last_.clear();
            return;
        }
        if (!bar_) {
            // Setting the same status again prints nothing.
            if (text == last_) return;
            last_ = text;
            std::printf("%s\n", text.c_str());
            std::fflush(stdout);
            return;
        }
        last_ = text;
        // Set before the first DrawBar, which dereferences it. The forced call above happens only
        // after a bar has been shown, so it is set there too.
        if (!firstFrame_) firstFrame_ = Clock::now();
        DrawBar(false);
    }
    void Closed(int) override {}

    void Message(const std::string& text) {
        // The cursor may still stand at the end of a bar; the message has to begin on a line of
        // its own.
        EndBarLine();
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
    void EndBarLine() {
        // Without an open bar this does nothing, so callers need not check first.
        if (!barShown_) return;
        std::printf("\n");
        std::fflush(stdout);
        barShown_ = false;
    }

  private:
    using Clock = std::chrono::steady_clock;

    // Draws the bar from the run's byte counters. force skips the time limit, so that the last
    // state before the end is shown even when it follows a drawing closely.
    void DrawBar(bool force) {
        const auto now = Clock::now();
        // A fast run changes the status hundreds of times a second; the terminal need not.
        if (!force && barShown_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
        lastDraw_ = now;

        // Summed afresh over all groups and entries for each drawing, so no running count has to
        // be kept in step with the run.
        uint64_t total = 0, sent = 0;
        const DownloadRunState& s = dlg_.RunState();
        for (int g = 0; g < kGroupCount; ++g) {
            for (int e = 0; e < kMaxGroupEntries; ++e) {
                total += s.total[g][e];
                sent += s.sent[g][e];
            }
        }
        constexpr int kWidth = 30;
        // With 50000 of 163840 bytes sent this is 1500000 / 163840, rounded down to 9 marks and 21
        // dots. A total of zero gives an empty bar instead of a division by zero.
        const int filled = total ? static_cast<int>(sent * kWidth / total) : 0;
        std::string bar(static_cast<size_t>(filled), '#');
        bar.append(static_cast<size_t>(kWidth - filled), '.');

        std::string left = "--:--";
        const double elapsed = std::chrono::duration<double>(now - *firstFrame_).count();
        // The estimate waits for half a second and a first byte; before that it would be erratic
        // or divide by zero.
        if (sent > 0 && elapsed >= 0.5) {
            const auto seconds =
                static_cast<long>(elapsed * static_cast<double>(total - sent) / sent + 0.5);
            char text[32];
            // After 10 s with 2000 of 8000 bytes sent, 6000 remain at the same pace, which gives
            // 30 s and prints 0:30.
            std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
            left = text;
        }
        // The carriage return goes back to the start of the line, and the closing escape sequence
        // erases what a longer earlier text left behind.
        std::printf("\r%-10s [%s] %llu/%llu bytes, %s left\x1b[K", last_.c_str(), bar.c_str(),
                    static_cast<unsigned long long>(sent), static_cast<unsigned long long>(total),
                    left.c_str());
        // There is no line end to push the text out, so it is flushed by hand.
        std::fflush(stdout);
        barShown_ = true;
    }

    const CConfigToolDlg& dlg_;
    const bool bar_;
    // True while the cursor stands on an unfinished bar line.
    bool barShown_ = false;
    std::string last_;
    std::optional<Clock::time_point> firstFrame_;
    Clock::time_point lastDraw_{};
};

// Returns the exit code so that a caller can report and leave in one statement.
int Fail(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kProgram, text.c_str());
    return kExitFailed;
}

std::string CurrentDirectory() {
    std::error_code ec;
    // The error_code form does not throw; on failure the result is an empty string.
    return std::filesystem::current_path(ec).string();
}

// The main window on the headless backend, shown as the window program shows it, with
// its messages going to stderr.
class Session {
  public:
    // The real clock makes the run's timer periods and the --timeout limit pass in actual time.
    explicit Session(bool bar)
        : backend_(platform::HeadlessEventLoop::Clock::Real), reporter_(dlg_, bar) {
        // Installed before Open() creates the window, whose code asks for the current backend.
        platform::InstallBackend(&backend_);
        backend_.onMessage = [this](const std::string& text) { reporter_.Message(text); };
    }
    // The window goes before the backend, which uninstalls itself when it goes.
    ~Session() { dlg_.AttachView(nullptr); }

    // Start-up's own message, if any (the image could not be made), is printed; the
    // window opens all the same, as the boot and voice jobs do not need the image.
    void Open() {
        // The view is attached first, so the reporter already listens while the window is being
        // created.
        dlg_.AttachView(&reporter_);
        dlg_.Create();
    }

    // Works the window in a person's order: transport, item boxes, job button. Then it keeps the
    // event loop going until a message appears, a signal comes or the time is up.
    int Write(const Options& o) {
        if (o.com) {
            // The box counts from 0, so COM3 is its item 2.
            if (!dlg_.UserClick(kSerialRadio) || !dlg_.UserSelect(kPortBox, *o.com - 1)) {
                return Fail("the port box did not take COM" + std::to_string(*o.com));
            }
        } else {
            // Start-up may have left messages already, so a new one is recognised by the count
            // having grown.
            const size_t before = backend_.Messages().size();
            // The radio comes first because the window opens with the UDP fields and the start
            // button disabled.
            dlg_.UserClick(kIpRadio);
            dlg_.UserType(kDeviceIpEdit, *o.deviceIp);
            dlg_.UserType(kDestinationPortEdit, *o.destinationPort);
            dlg_.UserType(kSourcePortEdit, *o.sourcePort);
            dlg_.UserClick(kStartUdpButton);
            // The start's own message box (already printed) says what went wrong.
            if (backend_.Messages().size() != before) return kExitFailed;
            // Catches a start that failed without a message box.
            if (!dlg_.UdpState().udpStarted) return Fail("the UDP link did not start");
        }

        // Every Job value has a row in kJobs, so the search finds one and the result may be
        // dereferenced.
        const JobInfo& job = *std::find_if(std::begin(kJobs), std::end(kJobs),
                                           [&](const JobInfo& j) { return j.job == *o.job; });
        // A click toggles a box, so only the boxes in the wrong state are clicked. Items not asked
        // for end up cleared.
        for (const ItemKey& k : kItemKeys) {
            const bool wanted =
                std::find(o.items.begin(), o.items.end(), k.controlId) != o.items.end();
            if (dlg_.GetCheck(k.controlId) != wanted) dlg_.UserClick(k.controlId);
        }
        std::printf("Writing %s", job.description);
        if (*o.job == Job::Items) {
            const char* separator = ": ";
            // Read back from the window, so the line names what is really checked, in the window's
            // order and not in that of the command line.
            for (const ItemKey& k : kItemKeys) {
                if (!dlg_.GetCheck(k.controlId)) continue;
                std::printf("%s%s", separator, k.key);
                separator = ", ";
            }
        }
        if (o.com) {
            std::printf(" over COM%d (%s)\n", *o.com, SerialPort::DeviceName(*o.com).c_str());
        } else {
            std::printf(" over UDP to %s port %s\n", o.deviceIp->c_str(),
                        o.destinationPort->c_str());
        }
        // Pushed out before the run so that this line precedes the messages on stderr when output
        // is not a terminal.
        std::fflush(stdout);

        // Counted again after the transport is set up, so that Messages()[before] is the first
        // message of the run itself.
        const size_t before = backend_.Messages().size();
        if (!dlg_.UserClick(job.button)) return Fail("the job button did not respond");
        // Every run ends in a message box: "写完成!" or the failure's own.
        const bool ended = backend_.Headless().RunUntil(
            [&] { return backend_.Messages().size() != before || interrupted; },
            o.timeoutMs.value_or(int64_t{1} << 50));
        reporter_.EndBarLine();
        // Tested before the messages: a signal also ends the wait, and then there may be no
        // message at index before.
        if (interrupted) return kExitInterrupted;
        // Without --timeout the limit is 2^50 ms, more than 35000 years, so running out of time
        // means that timeoutMs has a value.
        if (!ended) {
            return Fail("gave up after " + std::to_string(*o.timeoutMs / 1000) +
                        " s: the run had not ended");
        }
        // Only the first message counts, and anything but the completion text is a failure that
        // has already been printed.
        return backend_.Messages()[before] == kWriteDoneMessage ? kExitOk : kExitFailed;
    }

    int Defaults() {
        // The answer must be prepared before the click, because the confirmation opens and closes
        // inside it.
        backend_.ExpectModal(kDefaultsDialog,
                             [](platform::Dialog& confirm) { confirm.UserClick(platform::IDOK); });
        const size_t before = backend_.Messages().size();
        if (!dlg_.UserClick(kDefaultsButton)) return Fail("the defaults button did not respond");
        const auto& log = backend_.ModalLog();
        // Makes sure that the confirmation really ran; without this check a click that opened
        // nothing would pass for a reset.
        if (std::find(log.begin(), log.end(), kDefaultsDialog) == log.end()) {
            return Fail("the defaults confirmation did not open");
        }
        // The window shows a message after the confirmation only when writing the defaults failed.
        if (backend_.Messages().size() != before) return kExitFailed;
        std::printf("Every parameter of %s/%s is at its factory value.\n",
                    CurrentDirectory().c_str(), kImageFileName);
        return kExitOk;
    }

  private:
    // The order matters: members are destroyed from the last to the first, so the window goes
    // while its backend still exists. The reporter goes before the window, which is why the
    // destructor detaches it.
    platform::HeadlessBackend backend_;
    CConfigToolDlg dlg_;
    Reporter reporter_;
};

// The panel memory against the image over every range that the all-parameters job writes.
int VerifyDump(const std::string& dumpPath) {
    // Binary mode keeps the bytes as they are, since a byte's position in the file is its panel
    // address.
    std::ifstream in(dumpPath, std::ios::binary);
    if (!in) return Fail("cannot read the dump " + dumpPath);
    const std::vector<uint8_t> dump(std::istreambuf_iterator<char>(in), {});
    ConfigImage image;
    if (!image.OpenRead()) {
        return Fail(std::string("cannot open ") + kImageFileName + " in " + CurrentDirectory());
    }

    // Marks the addresses compared so far. It keeps overlapping ranges from being counted twice
    // and shows at the end which bytes no parameter covers.
    std::vector<bool> covered(dump.size(), false);
    uint64_t bytes = 0;
    int parameters = 0;
    for (int g = 0; g < kParamGroupCount; ++g) {
        const DownloadGroup& group = kDownloadGroups[g];
        for (int e = 0; e < group.count; ++e) {
            ParamItem item;
            // A name that the parameter map does not know is passed over and not counted.
            if (!LookupParam(group.names[e], item)) continue;
            const uint32_t length = TotalBytes(item);
            std::vector<uint8_t> expected(length);
            // Image and panel use the same addresses, so one address serves for reading the image
            // and for indexing the dump.
            if (!image.ReadAt(item.address, expected.data(), length)) {
                return Fail(std::string("cannot read ") + kImageFileName);
            }
            for (uint32_t k = 0; k < length; ++k) {
                // Added in 64 bits, so a range near the top of the 32-bit space cannot wrap round
                // to a low address.
                const uint64_t address = uint64_t{item.address} + k;
                // A dump that ends too early is a failure of its own, found before the byte is
                // read.
                if (address >= dump.size()) {
                    return Fail("the dump ends at " + std::to_string(dump.size()) + ", inside " +
                                group.names[e]);
                }
                // The first difference ends the comparison with exit status 1; later ones are not
                // looked for.
                if (dump[address] != expected[k]) {
                    char text[160];
                    std::snprintf(text, sizeof text,
                                  "%s differs at panel address %llu (%s byte %u): image 0x%02X, "
                                  "panel 0x%02X",
                                  dumpPath.c_str(), static_cast<unsigned long long>(address),
                                  group.names[e], k, expected[k], dump[address]);
                    std::fprintf(stderr, "%s: %s\n", kProgram, text);
                    return kExitFailed;
                }
                // Counted before the mark is set, so a byte shared by two ranges adds one.
                if (!covered[address]) ++bytes;
                covered[address] = true;
            }
            ++parameters;
        }
    }
    image.Close();

    // For information: bytes outside the parameters that are not erased are reported but do not
    // change the exit status.
    uint64_t touched = 0;
    for (size_t a = 0; a < dump.size(); ++a) {
        if (!covered[a] && dump[a] != kErased) ++touched;
    }
    std::printf("The panel memory equals %s over groups 0 to 15: %d parameters, %llu bytes.\n",
                kImageFileName, parameters, static_cast<unsigned long long>(bytes));
    if (touched == 0) {
        std::printf("The rest of the panel memory is erased (0xFF).\n");
    } else {
        std::printf("%llu bytes elsewhere in the panel memory are not 0xFF.\n",
                    static_cast<unsigned long long>(touched));
    }
    return kExitOk;
}

}  // namespace

// Goes from the harmless to the lasting: arguments, help, the change of directory, the dump
// comparison, and only then the window, whose start-up may create an image.
int main(int argc, char** argv) {
    const Parsed parsed = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, parsed.error.c_str(),
                     kProgram);
        return kExitUsage;
    }
    // A copy, because the dump path is rewritten below.
    Options o = *parsed.options;
    if (o.command == Command::Help) {
        std::fputs(HelpText().c_str(), stdout);
        return kExitOk;
    }

    // A relative dump path names a file where the command was given, not in --dir.
    if (o.command == Command::VerifyDump) {
        std::error_code ec;
        o.dumpPath = std::filesystem::absolute(o.dumpPath, ec).string();
    }
    // Changes the directory of the whole process, so files opened by a bare name afterwards are
    // looked for there.
    if (!o.dir.empty() && ::chdir(o.dir.c_str()) != 0) {
        std::fprintf(stderr, "%s: --dir: cannot enter '%s'\nTry '%s --help'.\n", kProgram,
                     o.dir.c_str(), kProgram);
        return kExitUsage;
    }
    // Runs without the window, so a missing image is reported as an error here and not created
    // with factory values.
    if (o.command == Command::VerifyDump) return VerifyDump(o.dumpPath);

    if (!StartSocketLayer()) return Fail("Windows 通信端口初始化失败。");
    // The flags stay zero, so a signal interrupts a blocking system call instead of having it
    // restarted, and the event loop can notice the request.
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // The bar needs a terminal that understands its control characters; other output gets plain
    // lines.
    Session session(platform::StandardOutputIsTerminal());
    // Start-up creates a missing image. When even that fails, the jobs that read the
    // image end with the run's own message; the boot and voice jobs go on without it.
    session.Open();
    // Help and verify-dump have returned above, so whatever is not a write is the defaults reset.
    int code = o.command == Command::Write ? session.Write(o) : session.Defaults();
    if (code == kExitInterrupted) std::fprintf(stderr, "%s: interrupted\n", kProgram);
    return code;
}
