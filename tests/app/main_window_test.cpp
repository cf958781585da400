/*
 * Drives the main window and its small dialogs on a headless backend: a test plays user input
 * through the User... calls, then reads back control states, image bytes, message boxes, questions
 * and the log of dialogs opened. The backend has to be installed and the temporary directory
 * entered before a window is created, because creating it makes or opens the image there. A modal
 * dialog is handled inside the click that opens it, so its handler or answer is queued beforehand,
 * and timed work such as a run's first tick happens when a test advances the headless clock. The
 * close and port box fixtures build on the basic one and share its backend, directory and COM1
 * setting.
 */
#include "app/main_window.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/application.h"
#include "app/defaults_question.h"
#include "app/history_dialog.h"
#include "app/item_boxes.h"
#include "app/main_window_ids.h"
#include "app/version.h"
#include "app/window_texts.h"
#include "download/download_run.h"
#include "editors/device_zone_editor.h"
#include "editors/keypad_editor.h"
#include "editors/phone_report_editor.h"
#include "editors/printer_editor.h"
#include "editors/printer_editor_ids.h"
#include "editors/system_editor.h"
#include "link/scoped_env.h"
#include "link/serial_transport.h"
#include "link/udp_channel.h"
#include "model/factory_defaults.h"
#include "platform/headless/headless_backend.h"
#include "platform/system/file.h"
#include "platform/system/folders.h"
#include "platform/system/serial_device.h"
#include "support/map_extent.h"
#include "support/temp_dir.h"

using namespace model;
using namespace panel_link;
using namespace download;

namespace fs = std::filesystem;
using platform::HeadlessBackend;
using platform::IDCANCEL;
using platform::IDOK;
using namespace app;
using namespace app::mainwin;

// The printer editor's interval edit and its save button, reached through the window.

namespace {

// The buttons a pending or running write locks: editors, the reset and the write jobs. The item
// check boxes lock with them but are checked separately through kItemBoxes. The stop button is
// left out because it has to work during a run.
constexpr int kWork[] = {kZdsbButton,     kKeypadButton,    kTelButton,        kPrintButton,
                         kSystemButton,   kDefaultsButton,  kWriteNamesButton, kWriteSelectedButton,
                         kWriteAllButton, kWriteBootButton, kWriteVoiceButton};
// Both halves of the transport choice together. All of them are off during a run, but afterwards
// only the half that the chosen radio allows comes back, so this list is only ever checked whole
// for "disabled".
constexpr int kTransport[] = {kStartUdpButton, kSerialRadio,         kIpRadio,
                              kDeviceIpEdit,   kDestinationPortEdit, kSourcePortEdit,
                              kComPortBox,     kRefreshPortsButton};
// The controls that follow "IP发送" as one group. The two radios are not among them, since they stay
// usable under either choice.
constexpr int kUdpFields[] = {kDeviceIpEdit, kDestinationPortEdit, kSourcePortEdit,
                              kStartUdpButton};

// Reads the image from the current directory, so the fixture must have entered its temporary
// directory first. A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadImage() {
    std::ifstream in(kImageFileName, std::ios::binary);
    // istreambuf_iterator takes the raw bytes. Formatted extraction would skip bytes that look
    // like white space and shift every offset after them.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own directory and backend. A window declared in a test body is destroyed
// before TearDown runs, so it still has its backend while it goes away.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.Enter();
        platform::InstallBackend(&backend);
    }
    // The installed pointer refers to a member of this fixture and would dangle once the fixture
    // is destroyed.
    void TearDown() override { platform::InstallBackend(nullptr); }
    std::vector<bool> Enabled(const MainWindow& w, std::initializer_list<int> ids) {
        std::vector<bool> out;
        for (int id : ids) out.push_back(w.IsWindowEnabled(id));
        return out;
    }
    // Uses EXPECT, not ASSERT, and prints the control's id, so one run lists every control in the
    // wrong state instead of stopping at the first.
    void ExpectAll(const MainWindow& w, const int* ids, size_t n, bool enabled) {
        for (size_t i = 0; i < n; ++i) EXPECT_EQ(enabled, w.IsWindowEnabled(ids[i])) << ids[i];
    }
    // Takes the length from the array's own type, so a control added to one of the lists above is
    // checked without any count to update.
    template <size_t N>
    void ExpectAll(const MainWindow& w, const int (&ids)[N], bool enabled) {
        ExpectAll(w, ids, N, enabled);
    }

    testsupport::TempDir dir{"mainwin"};
    HeadlessBackend backend;
    // Starts every test with no PANEL_COM1, so that a value set on the machine running the tests
    // cannot redirect COM1. Tests that need another device set it before Create.
    ScopedEnv com1{"PANEL_COM1", std::nullopt};
};

// The device the system itself gives COM n, where no PANEL_COMn names another.
std::string SystemPort(int n) { return platform::SystemPortDevice(n); }

// Returns the texts in list order, so comparing the result checks the number and the order of the
// items as well as their wording.
std::vector<std::string> Items(const MainWindow& w) {
    std::vector<std::string> items;
    for (int i = 0; i < w.GetCount(kComPortBox); ++i)
        items.push_back(w.GetItemText(kComPortBox, i));
    return items;
}

TEST_F(MainWindowTest, FirstStartCreatesTheImageAndShowsSerialSendingOnCom1) {
    MainWindow w;
    // An empty list replaces the ports of the machine running the test: the box then holds COM1 to
    // COM8 alone, and COM1's device carries the missing mark. It has to be set before Create,
    // since the box is already filled when Create returns.
    w.SetPortLister([] { return std::vector<platform::SerialPortInfo>{}; });
    w.Create();
    EXPECT_EQ(testsupport::FreshImageLength(), fs::file_size(kImageFileName));
    EXPECT_TRUE(backend.Messages().empty()) << "a new image is created without a message";

    EXPECT_EQ(0, w.GetCurSel(kComPortBox));
    EXPECT_EQ("COM1", w.GetWindowText(kComPortBox));
    EXPECT_EQ(Items(w), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
                                                  "COM7", "COM8"}));
    EXPECT_EQ(SystemPort(1) + platform::kMissingPortMark, w.GetWindowText(kPortDeviceLabel))
        << "no UART behind it was found";
    EXPECT_TRUE(w.GetCheck(kSerialRadio));
    EXPECT_FALSE(w.GetCheck(kIpRadio));
    EXPECT_EQ("10.0.0.190", w.GetWindowText(kDeviceIpEdit));
    EXPECT_EQ("4017", w.GetWindowText(kDestinationPortEdit));
    EXPECT_EQ("4017", w.GetWindowText(kSourcePortEdit));
    ExpectAll(w, kUdpFields, false);
    ExpectAll(w, kWork, true);
    EXPECT_TRUE(w.IsWindowEnabled(kComPortBox));
    // No group starts ticked, so pressing the write button for selected items on a fresh window
    // has nothing to send.
    for (int id :
         {kPasswordsCheck, kPrinterCheck, kCommAddressCheck, kDeviceAttrCheck, kDeviceNamesCheck,
          kZoneTypesCheck, kZoneNamesCheck, kZoneLinksCheck, kKeypadTimesCheck, kKeypadFollowCheck,
          kKeypadDevicesCheck, kPhonesCheck, kCentreCheck, kRemoteCheck, kIpCheck})
        EXPECT_FALSE(w.GetCheck(id)) << id;

    ASSERT_EQ(2u, w.SystemMenu().size());
    EXPECT_EQ(0, w.SystemMenu()[0].command);  // separator
    EXPECT_EQ(kAboutMenuCommand, w.SystemMenu()[1].command);
    EXPECT_EQ("关于配置工具(&A)...", w.SystemMenu()[1].text);
    EXPECT_EQ(kIconId, w.Icon());
    // The title gives the one version the About box and --version give.
    EXPECT_EQ(std::string("配置工具 ") + app::kVersion, w.Template().caption);
}

// Guards the installer's saved settings: opening the window on an existing image must neither
// reset it nor write it back in another form.
TEST_F(MainWindowTest, SecondStartLeavesTheImageByteForByteUnchanged) {
    {
        MainWindow first;
        first.Create();
    }
    // Make the image differ from the defaults so a rewrite would show.
    {
        // Opening with both in and out overwrites in place. With out alone the file would be
        // truncated, and the image would no longer be a full one for the second window to open.
        std::fstream f(kImageFileName, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4000);
        f.write("111111", 6);
    }
    auto before = ReadImage();
    MainWindow second;
    second.Create();
    EXPECT_EQ(before, ReadImage());
}

TEST_F(MainWindowTest, AnImageHeldByAnotherProgramIsNamedAsSuchAndLeftAlone) {
    {
        MainWindow first;
        first.Create();
    }
    auto before = ReadImage();
    // Must be opened after the first window is gone and before the second is created. Holding the
    // file in Read mode is already enough to make the window report it as in use.
    platform::BinaryFile holder;  // a second copy of the tool keeps the image locked
    ASSERT_TRUE(holder.Open(kImageFileName, platform::BinaryFile::Mode::Read));

    MainWindow w;
    w.Create();
    EXPECT_EQ((std::vector<std::string>{"配置文件正被其他程序使用!"}), backend.Messages());
    // The window is set up all the same, for the jobs that need no image.
    EXPECT_EQ("COM1", w.GetWindowText(kComPortBox));
    EXPECT_TRUE(w.GetCheck(kSerialRadio));
    EXPECT_EQ("10.0.0.190", w.GetWindowText(kDeviceIpEdit));
    ExpectAll(w, kUdpFields, false);
    holder.Close();
    // Compared only after the holder has closed, so the lock itself cannot influence what is read
    // back.
    EXPECT_EQ(before, ReadImage());
}

// Answers the question in its three possible ways, 退出, the close box and 确认, and compares the
// whole image after each. The bytes at 4700 are altered first, because a reset of an untouched
// image would not show.
TEST_F(MainWindowTest, DefaultsAskFirstAndResetOnlyOnConfirm) {
    MainWindow w;
    w.Create();
    {
        std::fstream f(kImageFileName, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4700);
        f.write("\x01\x02", 2);
    }
    // Changes what the window itself holds, so that the end of the test can tell a reset of the
    // image from a reset of the window's fields.
    w.UserClick(kIpRadio);
    w.UserType(kDeviceIpEdit, "192.168.0.9");
    auto changed = ReadImage();

    backend.ExpectModal(DefaultsQuestion::kDialogId,
                        [](platform::Dialog& d) { d.UserClick(IDCANCEL); });  // 退出
    EXPECT_TRUE(w.UserClick(kDefaultsButton));
    EXPECT_EQ(changed, ReadImage());

    backend.ExpectModal(DefaultsQuestion::kDialogId,
                        [](platform::Dialog& d) { d.UserCancel(); });  // close box
    w.UserClick(kDefaultsButton);
    EXPECT_EQ(changed, ReadImage());

    // The handler runs inside the UserClick below, while w is alive, so capturing it by reference
    // is sound. The button texts and the site label are read here because the dialog is gone once
    // the click returns.
    backend.ExpectModal(DefaultsQuestion::kDialogId, [&w](platform::Dialog& d) {
        EXPECT_EQ("确认", d.GetWindowText(IDOK));
        EXPECT_EQ("退出", d.GetWindowText(IDCANCEL));
        // It names the site whose image it resets.
        EXPECT_EQ(d.GetWindowText(defaults_ids::kSiteLabel),
                  DefaultsSiteText(w.ShownSite().Folder()));
        EXPECT_NE(d.GetWindowText(defaults_ids::kSiteLabel)
                      .find(platform::folders::BaseName(w.ShownSite().Folder())),
                  std::string::npos);
        d.UserClick(IDOK);
    });
    w.UserClick(kDefaultsButton);
    auto reset = ReadImage();
    // The test had put 0x01 and 0x02 at these two offsets. Checking for the exact values 0x00 and
    // 0xB4 shows that the defaults came back, not merely that something changed.
    EXPECT_EQ(0x00, reset[4700]);
    EXPECT_EQ(0xB4, reset[4701]);
    EXPECT_EQ("192.168.0.9", w.GetWindowText(kDeviceIpEdit)) << "the window's own fields stay";
    EXPECT_TRUE(w.GetCheck(kIpRadio));
    // The reset says where the image before it is kept, and nothing else.
    EXPECT_EQ(std::vector<std::string>{DefaultsKeptNote(1)}, backend.Messages());
    EXPECT_EQ((std::vector<int>{DefaultsQuestion::kDialogId, DefaultsQuestion::kDialogId,
                                DefaultsQuestion::kDialogId}),
              backend.ModalLog());
}

TEST_F(MainWindowTest, AboutOpensFromTheSystemMenuCommandOnly) {
    MainWindow w;
    w.Create();
    backend.ExpectModal(AboutBox::kDialogId, [](platform::Dialog& d) {
        EXPECT_EQ("关于配置工具", d.Template().caption);
        d.UserOk();
    });
    w.UserSysCommand(kAboutMenuCommand);
    // 0x5 lies entirely within the low four bits, so the window has to mask them off before
    // comparing. Compared as it stands, this command would open nothing and the log would hold one
    // entry instead of two.
    w.UserSysCommand(kAboutMenuCommand | 0x5);  // the low four bits are the system's own
    w.UserSysCommand(0xF060);                   // close and the like go elsewhere
    // Three commands, two dialogs. Only one handler was queued, so the second box opened without
    // one; the backend logs such a dialog and lets the call return.
    EXPECT_EQ((std::vector<int>{AboutBox::kDialogId, AboutBox::kDialogId}), backend.ModalLog());
}

TEST_F(MainWindowTest, AboutOpensFromItsButtonToo) {
    MainWindow w;
    w.Create();
    EXPECT_EQ("关于(&H)", w.GetWindowText(kAboutButton));
    backend.ExpectModal(AboutBox::kDialogId, [](platform::Dialog& d) { d.UserOk(); });
    w.UserClick(kAboutButton);
    EXPECT_EQ(std::vector<int>{AboutBox::kDialogId}, backend.ModalLog());
    EXPECT_TRUE(w.IsOpen());
}

TEST_F(MainWindowTest, EditorButtonsOpenTheirEditorsModally) {
    MainWindow w;
    w.Create();
    // No handlers are queued, so each editor opens, is logged and returns at once. The log is
    // compared in click order, which also catches two buttons wired to each other's editors.
    for (int id : {kZdsbButton, kKeypadButton, kTelButton, kPrintButton, kSystemButton})
        w.UserClick(id);
    EXPECT_EQ(
        (std::vector<int>{editors::DeviceZoneEditor::kDialogId, editors::KeypadEditor::kDialogId,
                          editors::PhoneReportEditor::kDialogId, editors::PrinterEditor::kDialogId,
                          editors::SystemEditor::kDialogId}),
        backend.ModalLog());
}

TEST_F(MainWindowTest, RadioButtonsOnlySwitchWhichTransportFieldsAreEnabled) {
    MainWindow w;
    w.Create();
    w.UserClick(kIpRadio);
    ExpectAll(w, kUdpFields, true);
    EXPECT_FALSE(w.IsWindowEnabled(kComPortBox));
    EXPECT_FALSE(w.GetCheck(kSerialRadio));
    w.UserClick(kSerialRadio);
    ExpectAll(w, kUdpFields, false);
    EXPECT_TRUE(w.IsWindowEnabled(kComPortBox));
    EXPECT_FALSE(w.UdpState().udpTransport);
}

TEST_F(MainWindowTest, UdpStartMessagesLeaveTheFieldsEnabled) {
    struct Case {
        const char* src;
        const char* dst;
        const char* ip;
        const char* message;
    };
    // Each row has exactly one wrong field, so its message can only come from that field. 65536 is
    // one past the highest port, 256 one past the highest value of an address part, "4x" is not
    // all digits and "10..0.190" has an empty part. A source port of 0 is accepted and lets the
    // system pick a free one.
    const Case cases[] = {
        {"", "4017", "127.0.0.1", "UDP源端口号超限!"},
        {"65536", "4017", "127.0.0.1", "UDP源端口号超限!"},
        {"0", "4x", "127.0.0.1", "UDP目的端口号超限!"},
        {"0", "4017", "10..0.190", "设备IP地址错误!"},
        {"0", "4017", "10.0.0.256", "设备IP地址错误!"},
    };
    MainWindow w;
    w.Create();
    w.UserClick(kIpRadio);
    for (const Case& c : cases) {
        // All rows share one window and one backend, so the list is emptied to leave only the
        // message of the row at hand.
        backend.ClearMessages();
        w.SetWindowText(kSourcePortEdit, c.src);
        w.SetWindowText(kDestinationPortEdit, c.dst);
        w.SetWindowText(kDeviceIpEdit, c.ip);
        w.UserClick(kStartUdpButton);
        EXPECT_EQ((std::vector<std::string>{c.message}), backend.Messages())
            << c.src << c.dst << c.ip;
        ExpectAll(w, kUdpFields, true);
        // The IP radio is chosen here, yet the transport has not become UDP: that takes a start
        // that succeeds, not just the choice of the radio.
        EXPECT_FALSE(w.UdpState().udpTransport);
    }
}

// Whether the link is open shows beside 启动IP whatever the status says meanwhile: open
// after a start, closed after a start that failed and after choosing the serial port.
TEST_F(MainWindowTest, TheLabelBesideStartIpSaysWhetherTheLinkIsOpen) {
    MainWindow w;
    w.Create();
    EXPECT_EQ(app::texts::kUdpLinkClosed, w.GetWindowText(kUdpLinkLabel));
    w.UserClick(kIpRadio);
    w.SetWindowText(kSourcePortEdit, "0");
    w.SetWindowText(kDeviceIpEdit, "127.0.0.1");
    w.UserClick(kStartUdpButton);
    ASSERT_TRUE(w.UdpState().udpStarted);
    EXPECT_EQ(app::texts::kUdpLinkOpen, w.GetWindowText(kUdpLinkLabel));

    // The link is open at this point. Starting it again with a bad address closes it even though
    // no new one replaces it, so a later write cannot go on to the previous panel.
    w.SetWindowText(kDeviceIpEdit, "10..0.5");
    w.UserClick(kStartUdpButton);
    EXPECT_FALSE(w.UdpState().udpStarted);
    EXPECT_EQ(app::texts::kUdpLinkClosed, w.GetWindowText(kUdpLinkLabel));

    w.SetWindowText(kDeviceIpEdit, "127.0.0.1");
    w.UserClick(kStartUdpButton);
    // Confirms that the link is open again; otherwise the closed label after the switch to serial
    // would prove nothing.
    ASSERT_EQ(app::texts::kUdpLinkOpen, w.GetWindowText(kUdpLinkLabel));
    w.UserClick(kSerialRadio);
    EXPECT_EQ(app::texts::kUdpLinkClosed, w.GetWindowText(kUdpLinkLabel));
}

// Calls the lock and unlock directly, without a run. The argument of EnableMainControls says
// whether the run failed: false keeps an open UDP link, true closes it. Which transport fields
// come back depends on the radio in both cases.
TEST_F(MainWindowTest, ControlLockAroundRuns) {
    MainWindow w;
    w.Create();

    w.DisableMainControls();
    w.DisableMainControls();  // twice is the same as once
    ExpectAll(w, kWork, false);
    ExpectAll(w, kTransport, false);
    for (const ItemBox& box : kItemBoxes) EXPECT_FALSE(w.IsWindowEnabled(box.controlId));

    // A completed serial run unlocks the radios and the port box; the UDP fields stay
    // disabled while serial is chosen.
    w.EnableMainControls(false);
    ExpectAll(w, kWork, true);
    for (const ItemBox& box : kItemBoxes) EXPECT_TRUE(w.IsWindowEnabled(box.controlId));
    ExpectAll(w, kUdpFields, false);
    EXPECT_TRUE(w.IsWindowEnabled(kComPortBox));
    EXPECT_TRUE(w.IsWindowEnabled(kSerialRadio));
    EXPECT_TRUE(w.IsWindowEnabled(kIpRadio));
    EXPECT_TRUE(w.GetCheck(kSerialRadio));

    // With the UDP link open, a completed run unlocks the transport as "IP发送" allows, so
    // the installer can switch back or start the link towards another panel ...
    w.UserClick(kIpRadio);
    // Source port 0 lets the system choose a free port, so the test does not depend on a fixed one
    // being unused.
    w.SetWindowText(kSourcePortEdit, "0");
    w.SetWindowText(kDeviceIpEdit, "127.0.0.1");
    w.UserClick(kStartUdpButton);
    // The streamed front() is evaluated only if the assertion fails, which is exactly when the
    // list has a first message. On an empty list the call would be invalid.
    ASSERT_TRUE(backend.Messages().empty()) << backend.Messages().front();
    ASSERT_TRUE(w.UdpState().udpStarted);
    w.DisableMainControls();
    w.EnableMainControls(false);
    ExpectAll(w, kWork, true);
    ExpectAll(w, kUdpFields, true);
    EXPECT_TRUE(w.IsWindowEnabled(kSerialRadio));
    EXPECT_TRUE(w.IsWindowEnabled(kIpRadio));
    EXPECT_FALSE(w.IsWindowEnabled(kComPortBox));
    EXPECT_TRUE(w.UdpState().udpStarted);

    // ... and a failed one unlocks the same and closes the link.
    w.DisableMainControls();
    w.EnableMainControls(true);
    ExpectAll(w, kWork, true);
    ExpectAll(w, kUdpFields, true);
    EXPECT_FALSE(w.IsWindowEnabled(kComPortBox));
    EXPECT_FALSE(w.UdpState().udpStarted);
}

// A port that is not there is refused at the click, before anything else is asked.
TEST_F(MainWindowTest, AMissingPortIsRefusedAtOnce) {
    // A path inside the fresh temporary directory is certain not to exist, whatever hardware the
    // machine has.
    com1.Set(dir / "no-such-port");
    MainWindow w;
    w.Create();
    // Something has to be ticked, or the click would end with the message about choosing items and
    // never get as far as the port.
    w.UserClick(kPasswordsCheck);
    // UserClick returns true because the button was enabled and took the click. It does not say
    // that a job started; the next two checks do that.
    EXPECT_TRUE(w.UserClick(kWriteSelectedButton));
    EXPECT_FALSE(w.WriteInProgress());
    EXPECT_FALSE(backend.Headless().HasTimer(&w.Writer(), writer::PanelWriter::kRunTimer));
    EXPECT_EQ(
        (std::vector<std::string>{"串口被占用或不存在！如果中心监控软件在运行，请退出中心软件程序\n"
                                  "串口设备不存在: " +
                                  dir / "no-such-port"}),
        backend.Messages());
    EXPECT_TRUE(backend.Questions().empty());
}

TEST_F(MainWindowTest, AJobLocksTheWindowAndAFailedStartUnlocksIt) {
    // A file: there, so the job starts, but no serial port, so its start fails.
    const std::string notAPort = dir / "not-a-port";
    // The unnamed stream creates an empty file and closes it at the end of the statement. The path
    // therefore exists and passes the check made at the click, and the failure comes only when the
    // start tries to use it as a serial port.
    std::ofstream{notAPort};
    com1.Set(notAPort);
    MainWindow w;
    w.Create();
    w.UserClick(kPasswordsCheck);
    EXPECT_TRUE(w.UserClick(kWriteSelectedButton));
    ExpectAll(w, kWork, false);
    ExpectAll(w, kTransport, false);
    EXPECT_TRUE(w.WriteInProgress()) << "a marked job counts as a write in progress";
    EXPECT_FALSE(w.UserClick(kWriteAllButton)) << "a second job cannot start while one is pending";
    // The click only marks the job and sets this timer. The port is opened on the first tick, 300
    // ms later, so the window is already locked while no run exists yet.
    EXPECT_EQ(300u, backend.Headless().TimerPeriod(&w.Writer(), writer::PanelWriter::kRunTimer));

    backend.Headless().Advance(300);
    platform::SerialOpenFailure unusable;
    unusable.error = platform::SerialOpenError::Unusable;
    unusable.device = notAPort;
    // The expected text is built by the function that words open failures, so this checks which
    // kind of failure and which device are reported, not the wording.
    EXPECT_EQ((std::vector<std::string>{panel_link::OpenFailureMessage(unusable)}),
              backend.Messages());
    ExpectAll(w, kWork, true);
    ExpectAll(w, kUdpFields, false);  // serial is chosen
    EXPECT_TRUE(w.IsWindowEnabled(kComPortBox));
    EXPECT_TRUE(w.IsWindowEnabled(kIpRadio));
    EXPECT_FALSE(w.Writer().WakeUpSet());
    EXPECT_TRUE(w.GetCheck(kPasswordsCheck)) << "the lock never touches the check boxes";
    EXPECT_FALSE(w.WriteInProgress());
    // The job was marked but its start failed, which is recorded as an outcome of its own and
    // differs from a run that was stopped.
    EXPECT_EQ(RunOutcome::NotStarted, w.LastRunOutcome());

    // A failed UDP run: the next write asks for the link to be started again.
    backend.ClearMessages();
    w.UserClick(kIpRadio);
    w.SetWindowText(kSourcePortEdit, "0");
    w.SetWindowText(kDeviceIpEdit, "127.0.0.1");
    w.UserClick(kStartUdpButton);
    ASSERT_TRUE(w.UdpState().udpStarted);
    w.DisableMainControls();
    // Closes the link opened just above. The radio still says IP, so the boot job that follows
    // finds UDP chosen with nothing started and has to ask for 启动IP.
    w.EnableMainControls(true);  // as a failed run does
    w.UserClick(kWriteBootButton);
    backend.Headless().Advance(300);
    EXPECT_EQ((std::vector<std::string>{"请先按启动IP"}), backend.Messages());
    EXPECT_TRUE(w.IsWindowEnabled(kStartUdpButton));
}

TEST_F(MainWindowTest, SelectedItemsWithNothingTickedStartNoRun) {
    MainWindow w;
    w.Create();
    EXPECT_TRUE(w.UserClick(kWriteSelectedButton));
    EXPECT_EQ((std::vector<std::string>{"请选择需要写入的配置项!"}), backend.Messages());
    ExpectAll(w, kWork, true);
    EXPECT_TRUE(w.IsWindowEnabled(kComPortBox));
    // No timer means that the job was never even marked, so the controls had nothing to be
    // unlocked from.
    EXPECT_FALSE(w.Writer().WakeUpSet());
    EXPECT_FALSE(w.Run().Running());

    // One tick, even the box that selects two groups, is enough.
    backend.ClearMessages();
    w.UserClick(kIpCheck);
    w.UserClick(kWriteSelectedButton);
    EXPECT_TRUE(backend.Messages().empty());
    EXPECT_EQ(300u, backend.Headless().TimerPeriod(&w.Writer(), writer::PanelWriter::kRunTimer));
    ExpectAll(w, kWork, false);
}

// Enter and Esc in the main window, from where the focus is.
TEST_F(MainWindowTest, EnterAndEscNeverCloseTheMainWindow) {
    enum class Key { Enter, Esc };
    struct Case {
        const char* what;
        bool ipChosen;
        int focus;  // 0: none
        Key key;
        int focusAfter;
        bool jobStarted;
    };
    // The focus moves by control order and passes over disabled controls. With serial chosen the
    // address, both ports and the start button are off, so Enter on the IP radio lands on
    // kWriteNamesButton. With IP chosen the same fields are stops on the way: address to
    // destination port, source port to start button. Only the row focused on a write button starts
    // a job.
    const Case cases[] = {
        {"Esc", false, 0, Key::Esc, 0, false},
        {"Esc in an edit", true, kDeviceIpEdit, Key::Esc, kDeviceIpEdit, false},
        {"Enter with no focus goes to the first control", false, 0, Key::Enter, kZdsbButton, false},
        {"Enter in the address goes on to the next field", true, kDeviceIpEdit, Key::Enter,
         kDestinationPortEdit, false},
        {"Enter in the source port reaches the start button", true, kSourcePortEdit, Key::Enter,
         kStartUdpButton, false},
        {"Enter skips what is disabled", false, kIpRadio, Key::Enter, kWriteNamesButton, false},
        {"Enter on a check box goes on", false, kIpCheck, Key::Enter, kSerialRadio, false},
        {"Enter on a write button presses it", false, kWriteBootButton, Key::Enter,
         kWriteBootButton, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new window for each row, because the focus, the radio and a marked job would otherwise
        // carry over into the next one.
        MainWindow w;
        w.Create();
        if (c.ipChosen) {
            // Has to come before the focus is set: the address and port fields are disabled until
            // IP is chosen.
            ASSERT_TRUE(w.UserClick(kIpRadio));
        }
        if (c.focus) {
            ASSERT_TRUE(w.UserFocus(c.focus));
        }
        if (c.key == Key::Enter) {
            w.UserOk();
        } else {
            w.UserEscape();
        }
        EXPECT_TRUE(w.IsOpen());
        EXPECT_EQ(c.focusAfter, w.Focus());
        // The clock is not advanced, so a started job shows only as a pending wake-up, not as a
        // running one.
        EXPECT_EQ(c.jobStarted, w.Writer().WakeUpSet());
    }
}

TEST_F(MainWindowTest, EnterInAnEditorKeepsItOpenAndItsEditsAndPressesTheFocusedButton) {
    MainWindow w;
    w.Create();
    backend.ExpectModal(editors::PrinterEditor::kDialogId, [](platform::Dialog& d) {
        // A failed ASSERT in here returns from the handler only, not from the test. The test goes
        // on and then fails on the value read at the second opening.
        ASSERT_TRUE(d.UserType(editors::printer_ids::kTestInterval, "12"));
        ASSERT_TRUE(d.UserFocus(editors::printer_ids::kTestInterval));
        // Enter in an edit only moves the focus on, to the save button. It takes the second Enter,
        // with the focus there, to save.
        d.UserOk();
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ("12", d.GetWindowText(editors::printer_ids::kTestInterval));
        EXPECT_EQ(editors::printer_ids::kSave, d.Focus()) << "on to the save button";
        d.UserOk();  // saves
        EXPECT_TRUE(d.IsOpen());
        d.UserEscape();  // Esc still closes an editor, as its close box does
        EXPECT_FALSE(d.IsOpen());
    });
    w.UserClick(kPrintButton);
    // Filled in by a second, newly opened editor, so "12" must have been stored by the first one.
    // The string stays empty if that editor never opens, and the comparison fails then too.
    std::string shown;
    backend.ExpectModal(editors::PrinterEditor::kDialogId, [&](platform::Dialog& d) {
        shown = d.GetWindowText(editors::printer_ids::kTestInterval);
    });
    w.UserClick(kPrintButton);
    EXPECT_EQ("12", shown) << "the save button pressed by Enter wrote the interval";
}

// Alt+letter presses a button of the window: the buttons with room for it (not the editors
// that share their row with another button, nor the record's row) have each their own
// letter, shown in their text, and a disabled one takes none. Every control has a number
// of its own.
TEST_F(MainWindowTest, EachButtonOfTheWindowHasItsOwnAltLetter) {
    MainWindow w;
    w.Create();
    const int withLetters[] = {kKeypadButton,     kTelButton,        kPrintButton,
                               kDefaultsButton,   kRefreshPortsButton, kStartUdpButton,
                               kWriteNamesButton, kWriteSelectedButton, kWriteAllButton,
                               kWriteBootButton,  kWriteVoiceButton, kStopWriteButton,
                               kOpenSiteButton,   kSaveSiteAsButton, kOverviewButton,
                               kSiteInfoButton,   kHistoryButton,    kAboutButton};
    std::vector<char> letters;
    std::vector<int> ids;
    for (const platform::ControlTemplate& c : w.Template().controls) {
        // Labels share the one number kStaticId, so they are left out of the search for
        // duplicates.
        if (c.id != platform::kStaticId) ids.push_back(c.id);
        // The letter is the byte after "(&": "关于(&H)" gives H. Searching bytes is sound in UTF-8
        // text, where an ASCII character never occurs inside a longer one.
        const size_t at = c.text.find("(&");
        if (at != std::string::npos) letters.push_back(c.text[at + 2]);
    }
    for (int id : withLetters) {
        EXPECT_NE(w.GetWindowText(id).find("(&"), std::string::npos) << w.GetWindowText(id);
    }
    std::sort(ids.begin(), ids.end());
    // Sorting puts equal numbers side by side, so adjacent_find reaches the end only if no number
    // is used twice. The letters are checked the same way, with std::unique finding nothing to
    // drop.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "a number twice";
    std::vector<char> unique = letters;
    std::sort(unique.begin(), unique.end());
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end()) << "a letter twice";

    // Lower case on purpose: the button shows B, and the letter has to work in either case. The
    // next B is refused because the button is locked, not because of its case.
    EXPECT_TRUE(w.UserMnemonic('b'));  // 写引导文件(&B)
    EXPECT_TRUE(w.WriteInProgress()) << "the boot job started";
    EXPECT_FALSE(w.UserMnemonic('B')) << "locked while the job runs";
    // The stop button takes its letter just when the other work buttons refuse theirs. The clock
    // has not moved, so this stops a job that is marked but has not had its first tick.
    EXPECT_TRUE(w.UserMnemonic('S'));  // 停止写入(&S)
    EXPECT_FALSE(w.WriteInProgress());
    EXPECT_FALSE(w.UserMnemonic('Q')) << "no button has it";
}

// Ctrl+S in an editor saves, as its save button does, wherever the focus is.
TEST_F(MainWindowTest, CtrlSInAnEditorSaves) {
    MainWindow w;
    w.Create();
    backend.ExpectModal(editors::PrinterEditor::kDialogId, [](platform::Dialog& d) {
        ASSERT_TRUE(d.UserType(editors::printer_ids::kTestInterval, "12"));
        ASSERT_TRUE(d.UserFocus(editors::printer_ids::kTestInterval));
        // Saves from the edit itself, without the focus first moving to the save button as it does
        // with Enter.
        EXPECT_TRUE(d.UserSaveKey());
        EXPECT_EQ(editors::EditorDialog::kSavedText,
                  d.GetWindowText(editors::printer_ids::kSavedNote));
        d.UserEscape();
        EXPECT_FALSE(d.IsOpen()) << "nothing left unsaved to ask about";
    });
    w.UserClick(kPrintButton);
    std::string shown;
    backend.ExpectModal(editors::PrinterEditor::kDialogId, [&](platform::Dialog& d) {
        shown = d.GetWindowText(editors::printer_ids::kTestInterval);
        // Asked while the editor is open: the save key belongs to the dialog it is sent to, and
        // the main window does not pass it on.
        EXPECT_FALSE(w.UserSaveKey()) << "the main window has no save button";
    });
    w.UserClick(kPrintButton);
    EXPECT_EQ("12", shown);
}

// Enter presses the default button: OK in the About box, but "退出" in the question before
// every parameter is reset, so that one Enter never resets the image; only "确认" itself,
// focused or clicked, does.
TEST_F(MainWindowTest, SmallDialogsAnswerEnterWithTheirDefaultButton) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<platform::Dialog>()> make;
        int focus;  // 0: as the dialog opens
        bool enter;
        int result;
    };
    auto about = [] { return std::make_unique<AboutBox>(); };
    auto question = [] { return std::make_unique<DefaultsQuestion>(); };
    // UserOk stands for the Enter key, not for an answer of OK. In the question it gives IDCANCEL
    // both as the dialog opens and on 退出, and only the row that puts the focus on 确认 gives IDOK.
    const Case cases[] = {
        {"About: Enter", about, 0, true, IDOK},
        {"About: Esc", about, 0, false, IDCANCEL},
        {"defaults: Enter", question, 0, true, IDCANCEL},
        {"defaults: Esc", question, 0, false, IDCANCEL},
        {"defaults: Enter on 退出", question, IDCANCEL, true, IDCANCEL},
        {"defaults: Enter on 确认", question, IDOK, true, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row makes its own dialog, as the one before has been closed and holds its result.
        const auto dialog = c.make();
        dialog->Create();
        if (c.focus) {
            ASSERT_TRUE(dialog->UserFocus(c.focus));
        }
        c.enter ? dialog->UserOk() : dialog->UserEscape();
        EXPECT_FALSE(dialog->IsOpen());
        EXPECT_EQ(c.result, dialog->Result());
    }
}

// The window backends give the focus to the first control that takes it, and Enter
// presses a focused push button: the defaults question's first such control must be its
// default button, "退出", or a real window would reset on Enter whatever the template says.
TEST_F(MainWindowTest, TheDefaultsQuestionOpensWithTheFocusOnItsDefaultButton) {
    const platform::DialogTemplate& t = DefaultsQuestionTemplate();
    // Searches in template order, skipping labels and other kinds that take no focus. Putting
    // another button or an edit ahead of 退出 in the template makes this test fail.
    const auto first = std::find_if(t.controls.begin(), t.controls.end(), [](const auto& c) {
        return platform::IsInteractiveKind(c.kind);
    });
    ASSERT_NE(first, t.controls.end());
    EXPECT_EQ(first->kind, platform::ControlKind::DefPushButton);
    EXPECT_EQ(first->id, IDCANCEL);
    EXPECT_EQ(first->text, "退出");
}

// Enter in the main window on the defaults button opens the question, and Enter there
// leaves the image as it was.
TEST_F(MainWindowTest, EnterThroughTheDefaultsQuestionLeavesTheImage) {
    MainWindow w;
    w.Create();
    {
        std::fstream f(kImageFileName, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(4700);
        // Makes the image differ from the defaults. Without this a reset by mistake would write
        // back the same bytes and go unnoticed.
        f.write("\x01\x02", 2);
    }
    const auto changed = ReadImage();
    backend.ExpectModal(DefaultsQuestion::kDialogId, [](platform::Dialog& d) { d.UserOk(); });
    ASSERT_TRUE(w.UserFocus(kDefaultsButton));
    w.UserOk();
    EXPECT_EQ((std::vector<int>{DefaultsQuestion::kDialogId}), backend.ModalLog());
    EXPECT_EQ(changed, ReadImage());
}

// A boot job over UDP towards a port where nothing answers: the run keeps resending.
class MainWindowCloseTest : public MainWindowTest {
  protected:
    // With advanceMs 0 the job is left marked, waiting for its first tick; 300 brings that tick
    // and the run starts. A failed ASSERT leaves only this helper, so callers check Running()
    // themselves before relying on it.
    void StartSilentRun(MainWindow& w, int64_t advanceMs) {
        w.UserClick(kIpRadio);
        w.UserType(kDeviceIpEdit, "127.0.0.1");
        w.UserType(kSourcePortEdit, "0");
        w.UserClick(kStartUdpButton);
        ASSERT_TRUE(w.UdpState().udpStarted);
        ASSERT_TRUE(w.UserClick(kWriteBootButton));
        backend.Headless().Advance(advanceMs);
    }
};

TEST_F(MainWindowCloseTest, ClosingWhileAWriteRunsAsksFirst) {
    struct Case {
        const char* what;
        bool job;
        int64_t advanceMs;  // 0: the job is marked, its first tick not yet come
        bool yes;
        bool closed;
    };
    const Case cases[] = {
        {"idle closes without asking", false, 0, false, true},
        {"marked job, no", true, 0, false, false},
        {"marked job, yes", true, 0, true, true},
        {"running, no", true, 300, false, false},
        {"running, yes", true, 300, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend.ClearMessages();
        // Questions add up over the rows, since ClearMessages empties only the messages. The count
        // before the row is kept, and one more is expected if a job was there.
        const size_t asked = backend.Questions().size();
        MainWindow w;
        w.Create();
        if (c.job) StartSilentRun(w, c.advanceMs);
        ASSERT_EQ(c.advanceMs > 0, w.Run().Running());
        // Queued before the close box is pressed, because the question is asked and answered
        // within UserCancel. The idle row queues nothing, as no question may come.
        if (c.job) backend.ExpectAnswer(c.yes);
        w.UserCancel();  // the close box

        EXPECT_EQ(!c.closed, w.IsOpen());
        EXPECT_EQ(c.job ? asked + 1 : asked, backend.Questions().size());
        if (c.job) {
            EXPECT_EQ("正在写入主机，确定要停止并退出吗？", backend.Questions().back());
        }
        if (!c.job) continue;
        if (c.closed) {
            // The marked job reports Stopped just like the running one, although it never sent a
            // frame.
            EXPECT_EQ(RunOutcome::Stopped, w.Run().Outcome());
            EXPECT_EQ(RunOutcome::Stopped, w.LastRunOutcome());
            EXPECT_FALSE(w.WriteInProgress());
            EXPECT_FALSE(w.Run().Running());
            EXPECT_FALSE(w.UdpState().udpStarted) << "the link is closed with the run";
            EXPECT_EQ(0u, backend.Headless().TimerCount());
        } else {
            // The run goes on: its first tick starts it, or its next one resends the frame.
            const int retries = w.Run().Exchange().Retries();
            backend.Headless().Advance(c.advanceMs > 0 ? 500 : 300);
            EXPECT_TRUE(w.Run().Running());
            if (c.advanceMs > 0) {
                EXPECT_EQ(retries + 1, w.Run().Exchange().Retries());
            }
        }
        // Stopping by way of the close box stays silent, even in the rows where a run really was
        // stopped.
        EXPECT_TRUE(backend.Messages().empty()) << "stopping shows no box";
    }
}

// Only UserCancel, the close box, asks about a running write. Esc and Enter must neither stop it
// nor raise the question, so a stray key cannot interrupt a run.
TEST_F(MainWindowCloseTest, EnterAndEscLeaveARunningWriteAlone) {
    MainWindow w;
    w.Create();
    StartSilentRun(w, 300);
    ASSERT_TRUE(w.Run().Running());
    w.UserEscape();
    w.UserOk();
    EXPECT_TRUE(w.IsOpen());
    EXPECT_TRUE(w.Run().Running());
    EXPECT_TRUE(w.Writer().WakeUpSet());
    EXPECT_TRUE(backend.Questions().empty());
}

TEST(ApplicationTest, RunsTheMainWindowModallyAndEnds) {
    testsupport::TempDir dir{"app"};
    dir.Enter();
    // The user's own settings are not the test's to read or change.
    ScopedEnv config("XDG_CONFIG_HOME", dir / "config");
    HeadlessBackend backend;
    platform::InstallBackend(&backend);
    Application app;
    // Nothing remembered: the first site, made where it is told, not in the user's own
    // documents folder.
    app.UseFirstSiteFolder(dir / "first");
    EXPECT_EQ(0, app.InitInstance());
    // No handler is queued, so the main window opens modally, is logged and returns, and
    // InitInstance ends with 0.
    EXPECT_EQ((std::vector<int>{MainWindow::kDialogId}), backend.ModalLog());
    EXPECT_TRUE(fs::exists(dir.Path() / "first" / kImageFileName));
    // The current directory must stay without an image: the site folder decides where it is made,
    // not the place the program was started from.
    EXPECT_FALSE(fs::exists(dir.Path() / kImageFileName));
    // The backend is a local object, so it is taken out before it is destroyed at the end of the
    // test.
    platform::InstallBackend(nullptr);
}

// --- the port box ---------------------------------------------------------------------

using platform::SerialPortInfo;

// Describes a port as the lister reports it: the device, the text shown in the box and an optional
// stable name. An empty stable name means that the device path itself is used to open the port.
SerialPortInfo Found(const std::string& device, const std::string& stable = "") {
    return {device, device + " — USB Serial", stable};
}

// Adds a port list that the test controls. The window is a member here, so it is constructed
// before SetUp installs the backend and destroyed after TearDown removes it; everything that needs
// the backend starts with Open.
class PortBoxTest : public MainWindowTest {
  protected:
    void Open() {
        // The lister captures the fixture and copies machine at each call. Tests fill machine
        // before Open, and changing it later followed by a refresh acts like plugging a device in
        // or out.
        w.SetPortLister([this] { return machine; });
        w.Create();
    }
    // The run of a job over the chosen port, up to its start's message.
    std::vector<std::string> StartFails() {
        w.UserClick(kPasswordsCheck);
        EXPECT_TRUE(w.UserClick(kWriteSelectedButton));
        backend.Headless().Advance(300);
        return backend.Messages();
    }
    static std::string Missing(const std::string& device) {
        return std::string("串口被占用或不存在！如果中心监控软件在运行，请退出中心软件程序\n") +
               "串口设备不存在: " + device;
    }

    std::vector<SerialPortInfo> machine;
    MainWindow w;
};

TEST_F(PortBoxTest, FoundDevicesFollowCom1ToCom8AndTheLabelNamesTheChoicesDevice) {
    com1.Set("/dev/ttyUSB7");
    machine = {Found("/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI-if00-port0"), Found("/dev/ttyS0")};
    Open();
    EXPECT_EQ(Items(w), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
                                                  "COM7", "COM8", "/dev/ttyUSB0 — USB Serial",
                                                  "/dev/ttyS0 — USB Serial"}));
    EXPECT_EQ("COM1", w.GetWindowText(kComPortBox));
    // A device the machine does not have is marked as such: PANEL_COM1's adapter is not
    // plugged in, COM3's UART was not found; the adapter found is not marked.
    EXPECT_EQ(std::string("/dev/ttyUSB7") + platform::kMissingPortMark,
              w.GetWindowText(kPortDeviceLabel))
        << "PANEL_COM1 names COM1's";
    ASSERT_TRUE(w.UserSelect(kComPortBox, 2));
    EXPECT_EQ(SystemPort(3) + platform::kMissingPortMark, w.GetWindowText(kPortDeviceLabel));
    // Item positions count from 0, so COM1 to COM8 take 0 to 7 and 8 is the first device found.
    // The label shows its plain path even though it also has a stable name.
    ASSERT_TRUE(w.UserSelect(kComPortBox, 8));
    EXPECT_EQ("/dev/ttyUSB0", w.GetWindowText(kPortDeviceLabel));
}

// COM1's own device, found on the machine, is COM1 once: not listed again after COM8,
// and not marked as missing.
TEST_F(PortBoxTest, ThePortOfCom1IsListedOnce) {
    machine = {{SystemPort(1), SystemPort(1), ""}, Found("/dev/ttyUSB0")};
    Open();
    EXPECT_EQ(Items(w), (std::vector<std::string>{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
                                                  "COM7", "COM8", "/dev/ttyUSB0 — USB Serial"}));
    EXPECT_EQ(SystemPort(1), w.GetWindowText(kPortDeviceLabel));
    // Position 8 in the box is port number 9, as ports count from 1. COM1's device was filtered
    // out, so the USB adapter takes the first place after COM8.
    ASSERT_TRUE(w.UserSelect(kComPortBox, 8));
    EXPECT_EQ(w.DeviceOfPort(9), "/dev/ttyUSB0");
}

// One lookup by port number. Port 0 means whatever text stands in the box, so those rows type
// something first.
struct DeviceCase {
    const char* what;
    int port;
    const char* typed;  // typed into the box first, or nullptr
    std::string device;
};

TEST_F(PortBoxTest, EachPortNumberOpensItsDevice) {
    machine = {Found("/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI-if00-port0"),
               Found("/dev/ttyACM0")};
    Open();
    // Ports 1 to 8 are the fixed COM names; with two devices found, 9 and 10 are those and 11 is
    // past the end and gives an empty name. A found device is opened by its stable name where it
    // has one. Typed text that matches an item means that item's device, and other text is taken
    // as a path.
    const DeviceCase cases[] = {
        {"COM1", 1, nullptr, SystemPort(1)},
        {"COM8", 8, nullptr, SystemPort(8)},
        {"first found, by its stable name", 9, nullptr, "/dev/serial/by-id/usb-FTDI-if00-port0"},
        {"second found, without one", 10, nullptr, "/dev/ttyACM0"},
        {"past the list", 11, nullptr, ""},
        {"a typed path", 0, "/dev/ttyUSB3", "/dev/ttyUSB3"},
        {"an item typed out", 0, "COM3", SystemPort(3)},
        {"a found item typed out", 0, "/dev/ttyACM0 — USB Serial", "/dev/ttyACM0"},
        {"nothing typed", 0, "", ""},
    };
    for (const DeviceCase& c : cases) {
        // Tests for a null pointer, not for empty text: the last row really does type nothing and
        // so clears the box.
        if (c.typed) {
            ASSERT_TRUE(w.UserType(kComPortBox, c.typed)) << c.what;
        }
        EXPECT_EQ(w.DeviceOfPort(c.port), c.device) << c.what;
    }
}

TEST_F(PortBoxTest, RefreshListsAgainAndKeepsTheChoiceWhileItIsThere) {
    machine = {Found("/dev/ttyUSB0"), Found("/dev/ttyUSB1")};
    Open();
    ASSERT_TRUE(w.UserSelect(kComPortBox, 9));  // ttyUSB1

    machine = {Found("/dev/ttyACM0"), Found("/dev/ttyUSB0"), Found("/dev/ttyUSB1")};
    ASSERT_TRUE(w.UserClick(kRefreshPortsButton));
    // Eight COM names and the three devices found now. The choice follows the device, not the
    // position, so ttyUSB1 moves from 9 to 10 because ttyACM0 was listed ahead of it.
    EXPECT_EQ(w.GetCount(kComPortBox), 11);
    EXPECT_EQ("/dev/ttyUSB1 — USB Serial", w.GetWindowText(kComPortBox));
    EXPECT_EQ(10, w.GetCurSel(kComPortBox)) << "the same device, one place further down";

    machine = {Found("/dev/ttyACM0")};
    ASSERT_TRUE(w.UserClick(kRefreshPortsButton));
    EXPECT_EQ(0, w.GetCurSel(kComPortBox)) << "a device that went away leaves COM1";
    EXPECT_EQ(SystemPort(1) + platform::kMissingPortMark, w.GetWindowText(kPortDeviceLabel));

    // A COM name is always in the list, so this choice survives a refresh whatever devices are
    // found.
    ASSERT_TRUE(w.UserSelect(kComPortBox, 4));
    ASSERT_TRUE(w.UserClick(kRefreshPortsButton));
    EXPECT_EQ("COM5", w.GetWindowText(kComPortBox));

    ASSERT_TRUE(w.UserType(kComPortBox, "/dev/ttyUSB5"));
    ASSERT_TRUE(w.UserClick(kRefreshPortsButton));
    // -1 means that no item is selected: typed text that matches nothing in the list stays as
    // text.
    EXPECT_EQ(-1, w.GetCurSel(kComPortBox));
    EXPECT_EQ("/dev/ttyUSB5", w.GetWindowText(kComPortBox)) << "typed text is kept";
}

TEST_F(PortBoxTest, RefreshGoesWithTheSerialChoice) {
    Open();
    EXPECT_TRUE(w.IsWindowEnabled(kRefreshPortsButton));
    ASSERT_TRUE(w.UserClick(kIpRadio));
    EXPECT_FALSE(w.IsWindowEnabled(kRefreshPortsButton));
    ASSERT_TRUE(w.UserClick(kSerialRadio));
    EXPECT_TRUE(w.IsWindowEnabled(kRefreshPortsButton));
}

TEST_F(PortBoxTest, ARunOpensTheFoundOrTypedDevice) {
    // The device lies in the temporary directory and does not exist. The run is refused without
    // any hardware, and the message names the path it tried, which shows which device was picked.
    machine = {Found(dir / "ttyUSB0")};
    Open();
    ASSERT_TRUE(w.UserSelect(kComPortBox, 8));
    EXPECT_EQ(StartFails(), (std::vector<std::string>{Missing(dir / "ttyUSB0")}));

    ASSERT_TRUE(w.UserType(kComPortBox, dir / "ttyACM4"));
    w.UserClick(kWriteSelectedButton);
    backend.Headless().Advance(300);
    // Stops the test if the second message is missing, before the next line reads it by index.
    ASSERT_EQ(backend.Messages().size(), 2u);
    EXPECT_EQ(backend.Messages()[1], Missing(dir / "ttyACM4"));
}

}  // namespace
