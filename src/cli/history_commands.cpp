/*
 * Runs the history and site card commands: each calls the documents or model library, sends its
 * remarks to stderr through Say and its result to stdout. A failed step returns through Fail, or
 * as kExitFailed when the history cannot be read. RunSiteInfo is the one that orders several steps
 * itself: keep the present state, write the card, then record the new version.
 */
#include "cli/history_commands.h"

#include "app/window_texts.h"
#include "documents/report.h"
#include "documents/site_versions.h"
#include "model/site_card.h"
#include "platform/system/console.h"
#include "platform/system/file.h"

namespace console = platform::console;

using namespace documents;

namespace cli {

namespace {

// A message of the history (a damaged file set aside) goes to stderr, whatever the end.
void Say(const std::string& message) {
    if (!message.empty()) console::Print(console::Stream::Err, "%s: %s\n", kProgram, message.c_str());
}

std::string CardText(const model::SiteCard& card) {
    std::string text;
    for (const model::CardFieldInfo& info : model::kCardFields) {
        text += std::string(info.label) + ": " + card.Get(info.field) + "\n";
    }
    return text;
}

// The separator goes before each field but the first, so no trailing comma arises. Keys and values
// both pass through JsonString, which supplies the quotes.
std::string CardJson(const model::SiteCard& card) {
    std::string json = "{";
    for (size_t i = 0; i < model::kCardFields.size(); ++i) {
        const model::CardFieldInfo& info = model::kCardFields[i];
        json += std::string(i ? ", " : "") + JsonString(info.key) + ": " + JsonString(card.Get(info.field));
    }
    return json + "}\n";
}

}  // namespace

// For version 7 the line names version 7 and the command 'restore 7 --yes'. Zero or less gives an
// empty text, which callers can write without a test.
std::string KeptVersionLine(int version) {
    if (version <= 0) return "";
    const std::string n = std::to_string(version);
    return "The image before is kept as version " + n + " of the site's history ('" + kProgram +
           " restore " + n + " --yes' brings it back).\n";
}

int RunHistory(const model::Site& site, Format format) {
    const HistoryRead read = ReadHistory(site);
    Say(read.message);
    // The message is said before this test, so the user learns the reason even when nothing can be
    // listed.
    if (!read.readable) return kExitFailed;
    console::Write(console::Stream::Out,
                   format == Format::Json ? HistoryJson(read.history) : HistoryText(read.history));
    return kExitOk;
}

int RunRestore(const model::Site& site, int version) {
    const VersionResult r = RestoreVersion(site, version);
    if (!r.recorded) return Fail(r.message);
    Say(r.message);
    // The number in brackets is r.number, from the restore's result, while RestoreWhat is given
    // the version that was asked for.
    console::Print(console::Stream::Out, "%s（第 %d 版）\n", RestoreWhat(version).c_str(), r.number);
    return kExitOk;
}

int RunLabel(const model::Site& site, int version, const std::string& label) {
    const VersionResult r = LabelVersion(site, version, label);
    if (!r.recorded) return Fail(r.message);
    Say(r.message);
    console::Print(console::Stream::Out, "第 %d 版：标签 %s\n", version, label.c_str());
    return kExitOk;
}

int RunSiteInfo(const model::Site& site, const std::vector<std::pair<std::string, std::string>>& sets,
                Format format) {
    model::SiteCard card = model::ReadCard(site);
    if (!sets.empty()) {
        // The version before keeps the card as it stood.
        Say(KeepCurrent(site).message);
        // The key is dereferenced unchecked because the parser's ApplySet has refused unknown
        // ones. Fields are set in the order given, on the card in memory.
        for (const auto& [key, value] : sets) card.Set(*model::CardFieldOfKey(key), value);
        // A card that cannot be saved ends the command here, before a version is recorded for a
        // change that did not happen.
        if (!model::WriteCard(site, card)) {
            return Fail(platform::WithFileReason(app::texts::CardNotSavedMessage(model::CardPath(site))));
        }
        Say(RecordVersion(site, kCardWhat).message);
    }
    console::Write(console::Stream::Out, format == Format::Json ? CardJson(card) : CardText(card));
    return kExitOk;
}

}  // namespace cli
