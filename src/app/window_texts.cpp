#include "app/window_texts.h"

using download::RunFailure;
using download::RunOutcome;

namespace app::texts {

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

}  // namespace app::texts
