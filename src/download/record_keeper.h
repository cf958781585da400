#pragma once
// Keeps the panel record of a site while write runs go: the run's observer. It opens the
// record of the panel the run's line reaches, logs the write, records every frame the
// panel accepts and closes the record when the run ends. It can also make the next run
// send only the frames whose bytes the record does not show the panel holding: a write of
// only what changed, or the rest of a write that did not finish. When none differ, the job's
// last frame goes all the same, so that the run ends well only when a panel answered it.

#include <functional>
#include <optional>
#include <string>

#include "download/download_group.h"
#include "download/frame_plan.h"
#include "download/panel_record.h"
#include "download/run_observer.h"

namespace download {

// The parameter groups with a byte the record does not show the panel holding as the
// image has it (unknown, or known with another value).
GroupSet ChangedGroups(std::span<const uint8_t> image, const PanelRecord& record);
// The frames of the plan that would go out in a write of only what changed.
size_t FramesToSend(const std::vector<PlannedFrame>& plan, std::span<const uint8_t> image,
                    std::span<const uint8_t> voice, const PanelRecord& record);

// "主机记录已损坏，已另存为 <keptAs>；下次写入将全部重写": a damaged record was set aside
// and the next write starts a new one.
std::string DamagedRecordSentence(const std::string& keptAs);

// What a run that chose its frames by the record relied on, for its closing words.
struct SelectionTally {
    bool selected = false;   // the run sent only what the record did not show held
    uint32_t sent = 0;       // data frames sent
    uint32_t held = 0;       // frames passed over: the record showed the panel holding them
    // Nothing differed from the record, so the last frame went out all the same (the bytes
    // the panel holds, again) to hear the panel answer: only its acceptance says that the
    // panel is there and up to date.
    bool check = false;
    uint32_t accepted = 0;   // data frames the panel accepted in the run
    int64_t recordMs = 0;    // when the last write that sent the panel data ended; 0: none
};

class RecordKeeper : public RunObserver {
  public:
    using Clock = std::function<int64_t()>;  // wall clock, ms since 1970

    explicit RecordKeeper(Clock wallClock);
    ~RecordKeeper() override;

    // The image whose record this is (the run's image path); the record lies beside it.
    std::string imagePath;
    std::string RecordPath() const { return PanelRecord::PathBeside(imagePath); }
    // The PC's own UDP port a run over UDP goes out from, kept with its write so that the
    // site can reach its panel again the same way.
    uint16_t sourcePort = 0;

    // The file the record is written through; nullptr for the system's. Not owned: a test
    // puts in one that notes the order of writes and syncs.
    void SetRecordFile(RecordFile* file) { record_.UseFile(file); }

    // The next run sends only the frames the record does not show on the panel already.
    void SelectChangedForNextRun() { changedOnly_ = true; }
    bool ChangedOnlyArmed() const { return changedOnly_; }

    // What went wrong with the record in the last run ("" when nothing did): the run
    // itself never waits for the record nor stops for it.
    const std::string& Problem() const { return problem_; }
    // Called once a run has ended and the record is closed (also when a run did not start).
    std::function<void()> afterRun;
    // The last run's frames, counted as it went (zero for a run that did not start).
    const SelectionTally& Tally() const { return tally_; }
    // The panel the last run went to, and the site's panel when it started (its record's;
    // empty for a site never written). The site's panel becomes the run's only once the
    // run's panel has accepted a frame.
    const panel_link::PanelId& RunPanel() const { return runPanel_; }
    const panel_link::PanelId& SitePanelBefore() const { return sitePanelBefore_; }

    // RunObserver
    void RunStarted(const RunStart& start) override;
    bool SelectsFrames() const override { return selecting_; }
    bool WantFrame(const FrameSlice& slice) override;
    void FrameSending(const FrameSlice& slice) override;
    void FrameAccepted(const FrameSlice& slice) override;
    void RunEnded(RunOutcome outcome) override;

  private:
    void EndRun(RunOutcome outcome);
    // Forgets, with one sync, every known byte the job's frames will change.
    void ForgetWhatTheJobChanges(const RunStart& start);

    Clock clock_;
    PanelRecord record_;
    size_t planned_ = 0;  // frames of the job going, as the run offers them
    size_t offered_ = 0;  // of those, asked about so far
    panel_link::PanelId runPanel_;
    panel_link::PanelId sitePanelBefore_;
    bool running_ = false;
    bool changedOnly_ = false;
    bool selecting_ = false;
    std::string problem_;
    SelectionTally tally_;
};

}  // namespace download
