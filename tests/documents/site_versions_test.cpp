// Versions of a site as the window and the command line make them: who and what with the
// changed parameters in the installer's words, nothing when nothing changed, the version
// before a change kept, a write noted on the version it wrote, restore and labels, the
// history as text and JSON, and a damaged history set aside and said.

#include "documents/site_versions.h"

#include <gtest/gtest.h>

#include "documents/diff.h"
#include "image_fixture.h"
#include "model/site_card.h"
#include "platform/system/direct_file.h"
#include "platform/system/folders.h"
#include "platform/system/gbk.h"

using namespace documents;
using imagetest::Bytes;

namespace {

constexpr int64_t kT0 = 1798989784000;  // 2027-01-03

// GoogleTest builds a fresh fixture for each test, so every test starts with a new folder and no
// versions. The calls under test are free functions that take the site, so what one call leaves
// for the next goes through the files in that folder.
class SiteVersionsTest : public ::testing::Test {
  protected:
    // Must stay declared before the site: members are initialised in declaration order, and the
    // site's path is taken from this folder.
    testsupport::TempDir dir{"versions"};
    model::Site site{dir.Path().string()};
    // One minute is 60000 ms, so at(5) is kT0 + 300000. Without a technician the author is the
    // user and the PC alone.
    VersionContext at(int64_t minutes, const char* tech = "") const {
        return {{"wang", "PC-01", tech}, kT0 + minutes * 60000};
    }
    // Only the image is written, no history, so the first KeepCurrent of a test makes version 1.
    void SetUp() override { testsupport::WriteBytes(site.Image(), imagetest::FactoryImage()); }
    // Changes a single element of the image on disk and goes past the history. The call that
    // follows decides how the change is filed: RecordVersion under the words it is given,
    // KeepCurrent or RestoreVersion as an outside change.
    void PutName(const char* name) {
        Bytes image = testsupport::ReadBytes(site.Image());
        imagetest::Put(image, "ZDSB-NAME", 0, 0, imagetest::Gbk(platform::Utf8ToGbk(name)));
        testsupport::WriteBytes(site.Image(), image);
    }
    // Reads the file anew at each call, so take the history after the last change to be checked.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    model::SiteHistory History() {
        HistoryRead read = ReadHistory(site, kT0);
        EXPECT_TRUE(read.readable);
        return read.history;
    }
};

TEST_F(SiteVersionsTest, KeepsTheImageBeforeTheFirstChangeAndNamesWhatChanged) {
    // Must come before PutName overwrites the file, or the factory image would be in no version.
    EXPECT_EQ(1, KeepCurrent(site, at(0)).number);
    PutName("前门");
    const VersionResult saved = RecordVersion(site, "保存 终端设备", std::nullopt, at(1, "张工"));
    EXPECT_TRUE(saved.recorded);
    EXPECT_EQ("", saved.message);
    const model::SiteHistory h = History();
    ASSERT_EQ(2u, h.Versions().size());
    // Versions are listed oldest first from index 0 but numbered from 1: index 1 is version 2.
    // ImageOf below takes the number, not the index.
    const model::HistoryVersion& v = h.Versions()[1];
    EXPECT_EQ(2, v.number);
    EXPECT_EQ("保存 终端设备", v.what);
    EXPECT_EQ((model::HistoryAuthor{"wang", "PC-01", "张工"}), v.author);
    EXPECT_EQ(kT0 + 60000, v.timeMs);
    // The history has to word a change just as the diff of the two images does. The count and the
    // name checked below rule out two empty lists that merely agree.
    EXPECT_EQ(DiffLines(imagetest::FactoryImage(), testsupport::ReadBytes(site.Image())), v.changes);
    EXPECT_EQ(static_cast<int>(v.changes.size()), v.changedCount);
    ASSERT_EQ(1u, v.changes.size());
    EXPECT_NE(std::string::npos, v.changes[0].find("前门"));
    EXPECT_EQ(imagetest::FactoryImage(), h.ImageOf(1));
    EXPECT_EQ(testsupport::ReadBytes(site.Image()), h.ImageOf(2));
}

TEST_F(SiteVersionsTest, MakesNoVersionWhenNothingChanged) {
    KeepCurrent(site, at(0));
    EXPECT_FALSE(KeepCurrent(site, at(1)).recorded);
    // A new description and a later time do not make a version; only changed content does. The
    // number returned is that of the version already holding this state.
    const VersionResult same = RecordVersion(site, "保存 打印参数", std::nullopt, at(2));
    EXPECT_FALSE(same.recorded);
    EXPECT_EQ(1, same.number);
    EXPECT_EQ(1u, History().Versions().size());
}

TEST_F(SiteVersionsTest, AChangeMadeOutsideTheToolBecomesAVersionOfItsOwn) {
    KeepCurrent(site, at(0));
    PutName("外人");
    EXPECT_TRUE(KeepCurrent(site, at(1)).recorded);
    const model::SiteHistory h = History();
    ASSERT_EQ(2u, h.Versions().size());
    EXPECT_EQ(kOutsideChangeWhat, h.Versions()[1].what);
    EXPECT_EQ(1, h.Versions()[1].changedCount);
}

TEST_F(SiteVersionsTest, TheCardIsPartOfTheHistory) {
    KeepCurrent(site, at(0));
    model::SiteCard card;
    card.Set(model::CardField::Customer, "华联超市");
    // The image stays as it was, so the card alone must be enough to make version 2.
    ASSERT_TRUE(model::WriteCard(site, card));
    RecordVersion(site, kCardWhat, std::nullopt, at(1));
    const model::SiteHistory h = History();
    ASSERT_EQ(2u, h.Versions().size());
    // The old value is empty, which leaves two spaces before the arrow.
    EXPECT_EQ(std::vector<std::string>{"站点信息 用户名称:  → 华联超市"}, h.Versions()[1].changes);
    // Restoring the first version takes the card back too.
    ASSERT_TRUE(RestoreVersion(site, 1, at(2)).recorded);
    EXPECT_EQ("", model::ReadCard(site).Get(model::CardField::Customer));
}

TEST_F(SiteVersionsTest, ARestoreIsANewVersionAndBringsTheImageBack) {
    KeepCurrent(site, at(0));
    PutName("前门");
    RecordVersion(site, "保存 终端设备", std::nullopt, at(1));
    // Taken before the next PutName overwrites the file, to compare the restored image with.
    const Bytes second = testsupport::ReadBytes(site.Image());
    PutName("后门");  // not yet recorded: the restore keeps it first
    const VersionResult restored = RestoreVersion(site, 2, at(2));
    ASSERT_TRUE(restored.recorded) << restored.message;
    EXPECT_EQ(second, testsupport::ReadBytes(site.Image()));
    const model::SiteHistory h = History();
    // Version 1 is the factory image, 2 the save, 3 the unrecorded 后门 and 4 the restore. Nothing
    // is dropped, so a restore can itself be undone.
    ASSERT_EQ(4u, h.Versions().size());
    EXPECT_EQ(kOutsideChangeWhat, h.Versions()[2].what);
    EXPECT_EQ(RestoreWhat(2), h.Versions()[3].what);
    EXPECT_EQ(4, restored.number);
    EXPECT_EQ(second, h.ImageOf(4));

    // An unknown number is refused before the image is touched.
    const VersionResult missing = RestoreVersion(site, 9, at(3));
    EXPECT_FALSE(missing.recorded);
    EXPECT_EQ(kNoSuchVersionMessage, missing.message);
    EXPECT_EQ(second, testsupport::ReadBytes(site.Image()));
}

TEST_F(SiteVersionsTest, LabelsNameVersionsForDiffAndTheHandover) {
    KeepCurrent(site, at(0));
    PutName("前门");
    RecordVersion(site, "保存 终端设备", std::nullopt, at(1));
    EXPECT_TRUE(LabelVersion(site, 1, "交接").recorded);
    // Both versions are given the same label; looked up below, it leads to version 2, the later
    // one.
    EXPECT_TRUE(LabelVersion(site, 2, "交接").recorded);
    EXPECT_EQ(kNoSuchVersionMessage, LabelVersion(site, 7, "验收").message);
    EXPECT_FALSE(LabelVersion(site, 1, "").recorded);
    const model::SiteHistory h = History();
    struct Case {
        const char* name;
        int number;  // 0: none
    } cases[] = {{"1", 1}, {"2", 2}, {"交接", 2}, {"验收", 0}, {"3", 0}, {"", 0}, {"99999999999", 0}};
    // 验收 finds nothing because labelling version 7 failed, and 3 is one past the last version.
    // 99999999999 does not fit a 32-bit int and must find nothing rather than wrap to some number.
    for (const Case& c : cases) {
        const model::HistoryVersion* v = FindVersion(h, c.name);
        EXPECT_EQ(c.number, v ? v->number : 0) << c.name;
    }
}

TEST_F(SiteVersionsTest, AWriteIsNotedOnTheVersionItWrote) {
    KeepCurrent(site, at(0));
    // The image has not changed since version 1, so the note goes there: recorded is true although
    // no version is added.
    ASSERT_TRUE(NoteWrite(site, "udp 10.0.0.190:4017", "完成", at(5)).recorded);
    PutName("前门");
    // An image changed and written before anyone recorded it is kept first.
    const VersionResult noted = NoteWrite(site, "serial COM1", "已停止", at(6));
    EXPECT_EQ(2, noted.number);
    const model::SiteHistory h = History();
    ASSERT_EQ(1u, h.Versions()[0].writes.size());
    EXPECT_EQ((model::HistoryWrite{"udp 10.0.0.190:4017", kT0 + 5 * 60000, "完成"}), h.Versions()[0].writes[0]);
    ASSERT_EQ(1u, h.Versions()[1].writes.size());
    // A write that was stopped is noted like a finished one, with its outcome.
    EXPECT_EQ("已停止", h.Versions()[1].writes[0].outcome);
    EXPECT_NE(std::string::npos, WritesText(h.Versions()[1]).find("serial COM1"));
}

TEST_F(SiteVersionsTest, ADamagedHistoryIsSetAsideSaidAndANewOneBegins) {
    testsupport::WriteBytes(model::HistoryPath(site), {'P', 'C', 'F', 'G', 'x'});
    // A history that cannot be read does not block the call: the version is recorded and the
    // message tells what became of the old file.
    const VersionResult kept = KeepCurrent(site, at(0));
    EXPECT_TRUE(kept.recorded);
    EXPECT_NE(std::string::npos, kept.message.find("已损坏")) << kept.message;
    EXPECT_NE(std::string::npos, kept.message.find("PanelCfgV20-history.damaged-")) << kept.message;
    // The new history is readable and starts again at a first version, with nothing carried over.
    const model::SiteHistory h = History();
    ASSERT_EQ(1u, h.Versions().size());
    EXPECT_EQ(kFirstVersionWhat, h.Versions()[0].what);
}

TEST_F(SiteVersionsTest, AuthorsAsTheListShowsThem) {
    EXPECT_EQ("张工（wang@PC-01）", AuthorText({"wang", "PC-01", "张工"}));
    EXPECT_EQ("wang@PC-01", AuthorText({"wang", "PC-01", ""}));
    // With no user and no PC, the brackets and the @ go too.
    EXPECT_EQ("张工", AuthorText({"", "", "张工"}));
}

TEST_F(SiteVersionsTest, TextAndJsonListTheNewestFirst) {
    KeepCurrent(site, at(0));
    PutName("前门");
    RecordVersion(site, "保存 终端设备", std::nullopt, at(1, "张工"));
    LabelVersion(site, 2, "交接");
    const model::SiteHistory h = History();
    const std::string text = HistoryText(h);
    EXPECT_LT(text.find("第 2 版"), text.find("第 1 版"));
    EXPECT_NE(std::string::npos, text.find("保存 终端设备"));
    EXPECT_NE(std::string::npos, text.find("张工（wang@PC-01）"));
    EXPECT_NE(std::string::npos, text.find("标签: 交接"));
    const std::string json = HistoryJson(h);
    EXPECT_LT(json.find("\"version\": 2"), json.find("\"version\": 1"));
    EXPECT_NE(std::string::npos, json.find("\"technician\": \"张工\""));
    EXPECT_NE(std::string::npos, json.find("\"labels\": [\"交接\"]"));
    // An empty history is still valid JSON, an empty array with its line end.
    EXPECT_EQ("[]\n", HistoryJson(model::SiteHistory{}));
}

}  // namespace
