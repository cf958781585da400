/*
 * Chooses the words for what a write reports, from its outcome alone or together with what the
 * site's records know. Outcomes without words of their own give an empty string.
 */
#include "app/window_texts.h"

#include "app/record_actions.h"

using download::RunFailure;
using download::RunOutcome;

namespace app::texts {

std::string UdpStartedStatus(const std::string& localAddress, uint16_t port) {
    return "IP已启动 本机 " + localAddress + ":" + std::to_string(port);
}

std::string CardNotSavedMessage(const std::string& cardPath) {
    return "站点信息未能保存：" + cardPath;
}

std::string RunEndStatus(const download::RunEnd& end) {
    switch (end.outcome) {
        case RunOutcome::Done:
            return kStatusDone;
        case RunOutcome::Failed:
            return kStatusFailed;
        default:
            return "";
    }
}

std::string RunEndMessage(const download::RunEnd& end) {
    switch (end.outcome) {
        case RunOutcome::Done:
            return kMessageDone;
        case RunOutcome::Failed:
            return kMessageFailed;
        case RunOutcome::NotStarted:
            // The setting, the file or the line says itself what is wrong.
            return end.detail;
        default:
            return "";
    }
}

EndWords RunMessageWords(RunOutcome outcome, const std::string& text,
                         const RecordActions& records) {
    // Without a line break find gives npos and substr takes the whole text, so a one-line refusal
    // is both status and message.
    if (outcome == RunOutcome::NotStarted) return {{text.substr(0, text.find('\n'))}, text};
    if (outcome == RunOutcome::Done) {
        // Without words from the records the plain text at the end is used, with no extra status.
        if (const auto words = records.SelectedRunWords()) return {{words->status}, words->message};
    }
    if (outcome == RunOutcome::Failed) {
        if (const std::string note = records.FailedRunNote(); !note.empty()) {
            // The status list stays empty here: the failure's own status is left standing, and
            // only the message grows by the note.
            return {{}, text + "\n" + note};
        }
    }
    return {{}, text};
}

}  // namespace app::texts
