// Each rule has one home: a test here fails when a rule's message, call or format is written
// out again outside it, where it would drift from the one the rest of the tool uses.

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/window_texts.h"
#include "download/panel_record.h"
#include "model/factory_defaults.h"
#include "office/panel_index.h"
#include "model/text_rules.h"
#include "support/source_files.h"

namespace {

using testsupport::SourceFile;

const std::vector<SourceFile>& Sources() {
    static const std::vector<SourceFile> files = testsupport::SourceFiles(PANELCFG_SOURCE_DIR);
    return files;
}

bool Under(const SourceFile& file, const std::string& folder) {
    return file.path.rfind(folder, 0) == 0;
}

TEST(RuleHomesTest, TheSourcesAreFound) {
    // Without this the other tests would pass over an empty tree.
    bool model = false;
    for (const SourceFile& file : Sources()) model = model || file.path == "model/factory_defaults.cpp";
    EXPECT_TRUE(model) << PANELCFG_SOURCE_DIR;
}

TEST(RuleHomesTest, AWholeImageIsReadByTheModelOnly) {
    // Reading an image whole by hand (its length, then every byte) loses what
    // model::ReadWholeImage tells apart: a holder, a read that failed, a close that failed.
    for (const SourceFile& file : Sources()) {
        if (Under(file, "model/") || Under(file, "platform/")) continue;
        const std::string code = testsupport::WithoutComments(file.text);
        if (code.find("ConfigImage") == std::string::npos) continue;
        EXPECT_EQ(code.find(".Length()"), std::string::npos)
            << file.path << " reads an image's length: take the bytes from model::ReadWholeImage";
    }
}

TEST(RuleHomesTest, TheWallClockIsReadAndDatesAreWrittenInOnePlace) {
    // A clock read elsewhere escapes the one a test sets; a date written elsewhere drifts
    // from the formats of the record, the trace and the documents.
    const std::vector<std::string> calls = {"system_clock", "localtime", "gmtime", "tm_year",
                                            "GetLocalTime", "GetSystemTime", "%04d%02d%02d",
                                            "%04d-%02d-%02d"};
    for (const SourceFile& file : Sources()) {
        if (file.path == "platform/system/wall_clock.cpp") continue;
        const std::string code = testsupport::WithoutComments(file.text);
        for (const std::string& call : calls) {
            EXPECT_EQ(code.find(call), std::string::npos)
                << file.path << " uses " << call
                << ": take platform::WallClockMs and platform::LocalTimeText";
        }
    }
}

TEST(RuleHomesTest, ThePcsAddressesAreLookedUpInOnePlace) {
    // The route's source and the host name's addresses are asked of the system in
    // platform/system/host_address_*.cpp, and chosen from in the UDP channel only.
    for (const SourceFile& file : Sources()) {
        const std::string code = testsupport::WithoutComments(file.text);
        const bool callsHome = Under(file, "platform/system/host_address_");
        EXPECT_TRUE(callsHome || code.find("getaddrinfo") == std::string::npos)
            << file.path << " resolves a name: take platform::HostNameIpv4Addresses";
        EXPECT_TRUE(callsHome || code.find("::connect(") == std::string::npos ||
                    code.find("getsockname") == std::string::npos)
            << file.path << " asks a route's source: take platform::LocalAddressToward";
        if (Under(file, "platform/") || file.path == "link/udp_channel.cpp") continue;
        EXPECT_EQ(code.find("LocalAddressToward"), std::string::npos)
            << file.path << ": the PC's address is panel_link::LookUpLocalAddress's to choose";
        EXPECT_EQ(code.find("HostNameIpv4Addresses"), std::string::npos)
            << file.path << ": the PC's address is panel_link::LookUpLocalAddress's to choose";
    }
}

TEST(RuleHomesTest, APanelsNameIsSpelledAndReadInTheLinkLayerOnly) {
    // panel_link::PanelId names a panel and reads a name back; a name taken apart or put
    // together elsewhere would drift from what the record and the index hold.
    for (const SourceFile& file : Sources()) {
        if (Under(file, "link/panel_name.")) continue;
        const std::string code = testsupport::WithoutComments(file.text);
        for (const char* prefix : {"kUdpPanelPrefix", "kSerialPanelPrefix"}) {
            EXPECT_EQ(code.find(prefix), std::string::npos)
                << file.path << " uses " << prefix << ": take panel_link::PanelId";
        }
        for (const std::string& literal : testsupport::StringLiterals(file.text)) {
            const bool spelled = literal.rfind("udp ", 0) == 0 || literal.rfind("serial /", 0) == 0 ||
                                 literal.rfind("serial COM", 0) == 0;
            EXPECT_FALSE(spelled) << file.path << " spells a panel's name \"" << literal
                                  << "\": take panel_link::PanelId";
        }
    }
}

// A message of the catalogue, the files that may write it, and whether a literal only
// counts when it is the whole message (a word short enough to sit inside others).
struct Message {
    std::string text;
    std::vector<std::string> homes;
    bool whole = false;
};

std::vector<Message> Catalogue() {
    const std::vector<std::string> image = {"model/factory_defaults.h", "model/factory_defaults.cpp"};
    std::vector<Message> messages = {
        {model::kImageUnreadableWords, image},
        {model::kImageInUseWords, image},
        {model::kTextCodecMissingMessage, {"model/text_rules.h", "model/text_rules.cpp"}},
        {office::kWriteQuestion, {"office/panel_index.h"}},
        {app::texts::kSocketLayerFailedMessage, {"app/window_texts.h"}},
        {app::texts::CardNotSavedMessage(""), {"app/window_texts.cpp"}},
        // The window's status after a stop reads as the record's outcome of that write.
        {download::OutcomeText(download::WriteOutcome::Stopped),
         {"download/panel_record.cpp", "app/window_texts.h"}, true},
    };
    for (model::ImageStatus status :
         {model::ImageStatus::OpenFailed, model::ImageStatus::CreateFailed,
          model::ImageStatus::IoFailed}) {
        messages.push_back({model::ImageStatusMessage(status), image});
    }
    for (download::WriteOutcome outcome : {download::WriteOutcome::Done, download::WriteOutcome::Failed}) {
        messages.push_back({download::OutcomeText(outcome), {"download/panel_record.cpp"}, true});
    }
    return messages;
}

TEST(RuleHomesTest, EachCatalogueMessageIsWrittenInItsHomeOnly) {
    const std::vector<Message> catalogue = Catalogue();
    for (const Message& message : catalogue) {
        ASSERT_FALSE(message.text.empty());
        for (const SourceFile& file : Sources()) {
            const bool home = std::find(message.homes.begin(), message.homes.end(), file.path) !=
                              message.homes.end();
            for (const std::string& literal : testsupport::StringLiterals(file.text)) {
                const bool writes = message.whole ? literal == message.text
                                                  : literal.find(message.text) != std::string::npos;
                if (!writes) continue;
                EXPECT_TRUE(home) << file.path << " writes \"" << literal << "\": take \""
                                  << message.text << "\" from " << message.homes.front();
            }
        }
    }
}

}  // namespace
