#pragma once
// The lease of a site: a window that shows a site says so in a small file of the site's
// folder (who: the user and the PC; since when; which process), so that a second window,
// on this PC or on another sharing the folder, and the command line know that someone
// works in it. The file is made whole under a new name and published only where no file
// has the name (two windows opening at once: one wins), owner-only as every file the tool
// makes; a lease is removed only by the process that took it, or taken over when it is
// stale: its process is gone on this PC, or it is older than a day from another PC.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "model/site.h"

namespace app {

// Not a PanelCfgV20.* name: the lease is no file of the site's panel, and a copy of the
// site (另存站点为) must not carry it along.
inline constexpr const char* kLeaseFileName = model::kSiteLeaseFileName;
// A lease of another PC that its window has not renewed for this long is taken for one
// the window left behind (its PC switched off, the share cut).
inline constexpr int64_t kStaleLeaseMs = int64_t{24} * 60 * 60 * 1000;
// A window in use renews its lease when it is activated, at most this often.
inline constexpr int64_t kLeaseRenewMs = int64_t{60} * 60 * 1000;
// The lease file is a few short lines; anything larger is no lease of ours.
inline constexpr size_t kMaxLeaseBytes = 4096;

// What the lease asks of the system, injected in tests.
struct LeaseSystem {
    std::function<int64_t()> nowMs;  // the wall clock, ms since 1970
    std::function<std::string()> user;
    std::function<std::string()> pc;
    std::function<unsigned long()> pid;
    std::function<unsigned long()> parentPid;
    // A process of this PC with that number runs.
    std::function<bool(unsigned long)> runs;
};
// The system's own clock, names and processes.
LeaseSystem SystemLeaseSystem();

struct LeaseHolder {
    std::string user;
    std::string pc;
    unsigned long pid = 0;
    int64_t sinceMs = 0;
    // When its window was last in use; a lease is as old as this says.
    int64_t renewedMs = 0;
    bool operator==(const LeaseHolder&) const = default;
};

// The file's text and back; nullopt for text that is not a whole lease.
std::string LeaseText(const LeaseHolder& holder);
std::optional<LeaseHolder> ParseLease(std::string_view text);

enum class LeaseState {
    Free,        // no lease
    Ours,        // taken by this process
    Live,        // another process holds it
    Unreadable,  // a file of that name that is no lease this tool can read
    ProcessGone, // its process no longer runs on this PC
    TooOld,      // from another PC, older than kStaleLeaseMs
};

struct LeaseLook {
    LeaseState state = LeaseState::Free;
    std::optional<LeaseHolder> holder;
    // The holder is the process that started this one (a batch from the window).
    bool heldByParent = false;
    bool Stale() const { return state == LeaseState::ProcessGone || state == LeaseState::TooOld; }
    // Someone else works in the site now.
    bool HeldByOther() const { return state == LeaseState::Live || state == LeaseState::Unreadable; }
};

// The lease of folder as it is now.
LeaseLook LookAtLease(const std::string& folder, const LeaseSystem& system);

// The sentences, the window's and the command line's alike.
// "站点 … 正由 user（电脑 PC，进程 N）自 … 起打开。"
std::string LeaseHeldSentence(const std::string& folder, const LeaseLook& look);
// The note of a stale lease taken over, saying whose it was and why it counts no more.
std::string LeaseTakenOverNote(const std::string& folder, const LeaseLook& look);
// The window's question: the held sentence and what 只读打开 means.
std::string LeaseQuestion(const std::string& folder, const LeaseLook& look);
// Local date and time of a lease ("2027-01-03 14:05").
std::string LeaseTimeText(int64_t ms);

// Who has each of folders open, for 站点总览's status: "正被打开：A 由 …；B 由 …" naming
// each folder by its name below root; empty when no other process holds one.
std::string OpenSitesText(const std::vector<std::string>& folders, const std::string& root,
                          const LeaseSystem& system);

// The command line's check before it changes a site: the held sentence when another
// process holds a live lease of folder (its own parent's counts as its own), else empty.
std::string LeaseRefusal(const std::string& folder, const LeaseSystem& system);

// The lease a window holds: at most one site at a time.
class SiteLease {
  public:
    explicit SiteLease(LeaseSystem system) : system_(std::move(system)) {}
    ~SiteLease() { Release(); }
    SiteLease(const SiteLease&) = delete;
    SiteLease& operator=(const SiteLease&) = delete;

    struct Attempt {
        bool taken = false;
        // What stood in the folder before: another's live lease when not taken, a stale
        // one taken over (the note says so), or none.
        LeaseLook before;
    };
    // Takes folder's lease unless another process holds a live one; a stale one is
    // taken over. The lease held before is kept until Release or the next Take that
    // succeeds.
    Attempt Take(const std::string& folder);
    // Removes the lease file, when it is still the one this window took.
    void Release();
    // The window is in use: a lease not renewed for kLeaseRenewMs says so again, when it
    // is still this window's.
    void Renew();
    const std::string& Folder() const { return folder_; }
    bool Held() const { return !folder_.empty(); }
    const LeaseSystem& System() const { return system_; }

  private:
    bool Publish(const std::string& folder, const LeaseHolder& holder);

    LeaseSystem system_;
    std::string folder_;
    LeaseHolder mine_;
};

}  // namespace app
