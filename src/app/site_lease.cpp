/*
 * Keeps a small text file in a site's folder that names the process working there, and decides
 * from it whether another window may take the site. LookAtLease is the common judge: it reads and
 * parses the file, then compares its PC, process and age with what LeaseSystem reports. Take acts
 * on that judgement, Publish creates the file, and Renew and Release touch it only while it still
 * equals mine_. The sentences for the user are built from the same LeaseLook, so a caller passes
 * on the look it acted on.
 */
#include "app/site_lease.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/system/file.h"
#include "platform/system/folders.h"
#include "platform/system/process.h"
#include "platform/system/wall_clock.h"

namespace app {

namespace folders = platform::folders;
namespace process = platform::process;

namespace {

constexpr std::string_view kUserKey = "user=";
constexpr std::string_view kPcKey = "pc=";
constexpr std::string_view kPidKey = "pid=";
constexpr std::string_view kSinceKey = "since=";
constexpr std::string_view kRenewedKey = "renewed=";

std::string LeasePath(const std::string& folder) { return folders::Join(folder, kLeaseFileName); }

// One line each: a name with a line break in it would end its line early.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

std::optional<int64_t> WholeNumber(std::string_view text) {
    // At most 18 digits, so the largest value, 999999999999999999, fits int64_t and the loop needs
    // no overflow check. Signs and spaces are refused as well.
    if (text.empty() || text.size() > 18) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A file that cannot be read and one that does not parse both give nullopt; LookAtLease reports
// either as Unreadable.
std::optional<LeaseHolder> ReadLease(const std::string& folder) {
    const auto bytes = folders::ReadSmallFile(LeasePath(folder), kMaxLeaseBytes);
    return bytes ? ParseLease(*bytes) : std::nullopt;
}

std::string NameOr(const std::string& name, const char* unknown) {
    return name.empty() ? unknown : name;
}

// "user（电脑 PC，进程 N）自 … 起"
std::string HolderWords(const LeaseHolder& h) {
    return NameOr(h.user, "未知用户") + "（电脑 " + NameOr(h.pc, "未知") + "，进程 " +
           std::to_string(h.pid) + "）自 " + LeaseTimeText(h.sinceMs) + " 起";
}

}  // namespace

LeaseSystem SystemLeaseSystem() {
    LeaseSystem s;
    s.nowMs = [] { return platform::WallClockMs(); };
    s.user = [] { return process::UserName(); };
    s.pc = [] { return process::ComputerName(); };
    s.pid = [] { return process::ProcessId(); };
    s.parentPid = [] { return process::ParentProcessId(); };
    s.runs = [](unsigned long pid) { return process::ProcessRuns(pid); };
    return s;
}

std::string LeaseText(const LeaseHolder& h) {
    return std::string(kUserKey) + OneLine(h.user) + "\n" + std::string(kPcKey) + OneLine(h.pc) +
           "\n" + std::string(kPidKey) + std::to_string(h.pid) + "\n" + std::string(kSinceKey) +
           std::to_string(h.sinceMs) + "\n" + std::string(kRenewedKey) +
           std::to_string(h.renewedMs) + "\n";
}

std::optional<LeaseHolder> ParseLease(std::string_view text) {
    LeaseHolder h;
    bool user = false, pc = false, pid = false, since = false, renewed = false;
    // Lines may come in any order, and one with an unknown key is skipped. When a key is repeated,
    // the last line wins.
    while (!text.empty()) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;  // cut off
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        // Accepts lines ending in CR LF too; the CR would otherwise stay in a name or make a
        // number invalid.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.starts_with(kUserKey)) {
            h.user = std::string(line.substr(kUserKey.size()));
            user = true;
        } else if (line.starts_with(kPcKey)) {
            h.pc = std::string(line.substr(kPcKey.size()));
            pc = true;
        } else if (line.starts_with(kPidKey)) {
            const auto n = WholeNumber(line.substr(kPidKey.size()));
            // LeaseText writes the number of a real process, so 0 marks the text as no lease.
            if (!n || *n == 0) return std::nullopt;
            h.pid = static_cast<unsigned long>(*n);
            pid = true;
        } else if (line.starts_with(kSinceKey)) {
            const auto n = WholeNumber(line.substr(kSinceKey.size()));
            if (!n) return std::nullopt;
            h.sinceMs = *n;
            since = true;
        } else if (line.starts_with(kRenewedKey)) {
            const auto n = WholeNumber(line.substr(kRenewedKey.size()));
            if (!n) return std::nullopt;
            h.renewedMs = *n;
            renewed = true;
        }
    }
    // An empty name is accepted as long as its key is there; a missing key is not.
    if (!user || !pc || !pid || !since || !renewed) return std::nullopt;
    return h;
}

// Rules in order: no file is Free, a file that fails twice to read is Unreadable, then the PC name
// decides whether process numbers mean anything. For another PC only renewedMs counts: a renewal
// exactly 86400000 ms ago is still Live, one millisecond more is TooOld.
LeaseLook LookAtLease(const std::string& folder, const LeaseSystem& system) {
    LeaseLook look;
    if (!folders::Exists(LeasePath(folder))) return look;
    look.holder = ReadLease(folder);
    // Another window reading it at the same moment holds it for that moment (on Windows
    // nothing else may even read a file that is open).
    if (!look.holder) look.holder = ReadLease(folder);
    if (!look.holder) {
        look.state = LeaseState::Unreadable;
        return look;
    }
    const LeaseHolder& h = *look.holder;
    // Process numbers are unique only within one PC, so the name has to match before the number is
    // compared.
    const bool thisPc = h.pc == system.pc();
    if (thisPc && h.pid == system.pid()) {
        look.state = LeaseState::Ours;
    } else if (thisPc) {
        look.state = system.runs(h.pid) ? LeaseState::Live : LeaseState::ProcessGone;
        // Set only for a Live lease: a parent that has ended holds nothing for its child.
        look.heldByParent = look.state == LeaseState::Live && h.pid == system.parentPid();
    } else {
        // Another PC's processes cannot be asked: only the age tells a lease left behind.
        look.state = system.nowMs() - h.renewedMs > kStaleLeaseMs ? LeaseState::TooOld
                                                                  : LeaseState::Live;
    }
    return look;
}

std::string LeaseTimeText(int64_t ms) {
    return platform::LocalTimeText(ms, platform::TimeFormat::Minute);
}

std::string LeaseHeldSentence(const std::string& folder, const LeaseLook& look) {
    if (!look.holder) {
        return "站点 " + folder + " 正被其他程序打开（无法读取 " + LeasePath(folder) +
               "，不知道是谁）。";
    }
    return "站点 " + folder + " 正由 " + HolderWords(*look.holder) + "打开。";
}

std::string LeaseTakenOverNote(const std::string& folder, const LeaseLook& look) {
    // Meant for a stale look: each state other than ProcessGone is worded as a lease from another
    // PC that is over a day old.
    const std::string why = look.state == LeaseState::ProcessGone
                                ? "该程序已不在运行"
                                : "它来自另一台电脑，已超过一天";
    const std::string whose = look.holder ? HolderWords(*look.holder) + "打开站点的记录" : "";
    return "站点 " + folder + " 留有 " + whose + "，" + why + "，本窗口已接管此站点。";
}

std::string LeaseQuestion(const std::string& folder, const LeaseLook& look) {
    return LeaseHeldSentence(folder, look) +
           "\n只读打开：可以查看，但不能保存修改，也不能写入主机。";
}

std::string OpenSitesText(const std::vector<std::string>& folders, const std::string& root,
                          const LeaseSystem& system) {
    std::string text;
    for (const std::string& folder : folders) {
        const LeaseLook look = LookAtLease(folder, system);
        if (!look.HeldByOther()) continue;
        // A folder that has no name relative to root is shown by its full path.
        const std::string name = folders::RelativeBelow(folder, root).value_or(folder);
        text += (text.empty() ? "正被打开：" : "；") + name + " 由 " +
                (look.holder ? HolderWords(*look.holder) : std::string("其他程序")) + "打开";
    }
    return text;
}

std::string LeaseRefusal(const std::string& folder, const LeaseSystem& system) {
    const LeaseLook look = LookAtLease(folder, system);
    // The parent's lease still counts as held by another in LookAtLease; the exception is made
    // here, so Take does not share it.
    if (!look.HeldByOther() || look.heldByParent) return {};
    return LeaseHeldSentence(folder, look);
}

// On failure the lease held before stays in place. When taken is false and before is not held by
// another, no lease could be written, which the caller can tell apart from a site in use.
SiteLease::Attempt SiteLease::Take(const std::string& folder) {
    Attempt attempt;
    attempt.before = LookAtLease(folder, system_);
    const LeaseLook& look = attempt.before;
    if (look.HeldByOther()) return attempt;
    if (look.state == LeaseState::Ours) {
        // This window's own, or one it left there when it switched away and came back.
        if (folder_ != folder) Release();
        folder_ = folder;
        // Copies the holder from the file rather than making a new one: Renew and Release compare
        // every field with the file, and the original sinceMs is kept.
        mine_ = *look.holder;
        attempt.taken = true;
        return attempt;
    }
    // A stale lease goes only as it was judged: one that has just been replaced by a
    // window quicker to take it over stays.
    if (look.Stale() && ReadLease(folder) == look.holder) {
        // The old file has to go first, since Publish succeeds only where no file has the name.
        platform::RemoveFile(LeasePath(folder));
    }
    const int64_t now = system_.nowMs();
    const LeaseHolder me{system_.user(), system_.pc(), system_.pid(), now, now};
    if (!Publish(folder, me)) {
        // Another window was quicker; or the folder takes no file (read-only), where the
        // site opens without a lease, as there is nothing to say it with.
        const LeaseLook again = LookAtLease(folder, system_);
        // Replaces the first look so that the caller names the window that won, not the free or
        // stale state seen earlier.
        if (again.HeldByOther()) attempt.before = again;
        return attempt;
    }
    // The former site is given up only now that the new lease stands.
    if (folder_ != folder) Release();
    // Set after Release, which clears both folder_ and mine_.
    folder_ = folder;
    mine_ = me;
    attempt.taken = true;
    return attempt;
}

// Writes the whole text to a temporary file in the same folder and only then gives it the lease's
// name, so a reader does not meet a half-written lease under that name. False covers both a failed
// write and a name already in use.
bool SiteLease::Publish(const std::string& folder, const LeaseHolder& holder) {
    const std::string path = LeasePath(folder);
    platform::BinaryFile out;
    if (!out.OpenTemporaryBeside(path)) return false;
    const std::string temp = out.Path();
    const std::string text = LeaseText(holder);
    bool ok = out.Write(text.data(), text.size());
    // The call stands left of && so that Sync and Close run even after an earlier step failed; the
    // file must be closed before it is removed.
    ok = out.Sync() && ok;
    ok = out.Close() && ok;
    if (!ok) {
        platform::RemoveFile(temp);
        return false;
    }
    return platform::PublishNewFile(temp, path) == platform::PublishResult::Published;
}

void SiteLease::Renew() {
    if (folder_.empty()) return;
    const int64_t now = system_.nowMs();
    // With a limit of 3600000 ms, activations 10 and 59 minutes after the last renewal write
    // nothing; one at 60 minutes does.
    if (now - mine_.renewedMs < kLeaseRenewMs) return;
    // A lease taken over meanwhile (this PC was away a day) is the other window's now.
    if (ReadLease(folder_) != mine_) return;
    LeaseHolder renewed = mine_;
    renewed.renewedMs = now;
    // mine_ follows only a successful write. Otherwise it would differ from the file, and later
    // calls would take the lease for someone else's.
    if (folders::WriteFileAtomically(LeasePath(folder_), LeaseText(renewed))) mine_ = renewed;
}

void SiteLease::Release() {
    if (folder_.empty()) return;
    // The whole holder is compared, times included, so a lease that another window has put there
    // since is left alone. The members are cleared either way.
    if (ReadLease(folder_) == mine_) platform::RemoveFile(LeasePath(folder_));
    folder_.clear();
    mine_ = {};
}

}  // namespace app
