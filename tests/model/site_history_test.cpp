// The history file: an image given back byte for byte from its delta whatever changed, the
// file's bytes read back as the history they were made from, and a file that is not whole
// (cut, a byte changed, another program's file) never read as one but set aside.

#include "model/site_history.h"

#include <gtest/gtest.h>

#include "model/site.h"
#include "platform/system/direct_file.h"
#include "platform/system/folders.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

using namespace model;

namespace {

using Bytes = std::vector<uint8_t>;

// One round trip: the delta is made from base to image and then applied to the same base. The name
// only labels a failure.
struct DeltaCase {
    const char* name;
    Bytes base;
    Bytes image;
};

Bytes Filled(size_t n, uint8_t b) { return Bytes(n, b); }

// The bytes follow from the index alone, so Pattern(100) is exactly the start of Pattern(700), and
// the grown and shrunk cases differ in length only. The i / 13 term keeps the sequence from
// repeating every 256 bytes: index 0 gives 0, index 256 gives 19.
Bytes Pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 13);
    return b;
}

std::vector<DeltaCase> DeltaCases() {
    Bytes scattered = Filled(4096, 0xFF);
    // Isolated single-byte changes at 3, 100, 197 and so on, 43 in all. Each takes the low byte of
    // its index, which is never 0xFF in this range, so every one is a real change.
    for (size_t i = 3; i < scattered.size(); i += 97) scattered[i] = static_cast<uint8_t>(i);
    Bytes runs = Filled(4096, 0xFF);
    // Bytes 100 to 899 become one long run, 900 to 904 stay as in the base, and 905 to 909 form a
    // short second run, so two runs lie close together with a small unchanged gap.
    std::fill(runs.begin() + 100, runs.begin() + 900, 0x00);
    std::fill(runs.begin() + 905, runs.begin() + 910, 0x30);
    Bytes lastByte = Filled(4096, 0xFF);
    lastByte.back() = 1;
    Bytes firstByte = Filled(4096, 0xFF);
    firstByte.front() = 0;
    return {
        {"from nothing", {}, Pattern(5000)},
        {"nothing changed", Pattern(300), Pattern(300)},
        {"scattered bytes", Filled(4096, 0xFF), scattered},
        {"long runs", Filled(4096, 0xFF), runs},
        {"last byte only", Filled(4096, 0xFF), lastByte},
        {"first byte only", Filled(4096, 0xFF), firstByte},
        {"grown", Pattern(100), Pattern(700)},
        {"shrunk", Pattern(700), Pattern(100)},
        {"to empty", Pattern(10), {}},
    };
}

// ASSERT_TRUE stops before the empty optional would be dereferenced.
TEST(ImageDeltaTest, GivesBackEveryImageFromItsBase) {
    for (const DeltaCase& c : DeltaCases()) {
        const std::string delta = ImageDelta(c.base, c.image);
        const auto back = ApplyImageDelta(c.base, delta);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(c.image, *back) << c.name;
    }
}

TEST(ImageDeltaTest, CostsAboutWhatChanged) {
    // The bounds are absolute, so they hold only if the 47000 unchanged bytes cost next to
    // nothing: two lone changes must fit in under 20 bytes.
    Bytes base = Filled(47000, 0xFF);
    Bytes image = base;
    image[12345] = 1;
    image[30000] = 2;
    EXPECT_LT(ImageDelta(base, image).size(), 20u);
    // A run costs its byte and its length, not its bytes.
    std::fill(image.begin() + 1000, image.begin() + 11000, 0);
    // The changes at 12345 and 30000 lie outside the 10000-byte run and are still there, so this
    // delta carries three changes in under 40 bytes.
    EXPECT_LT(ImageDelta(base, image).size(), 40u);
}

// The delta is first made correctly and then altered, so the refusal comes from the altered bytes.
// The last check keeps the false size, cuts off two bytes and offers an empty base as well.
TEST(ImageDeltaTest, RefusesADeltaThatReachesPastItsImage) {
    Bytes image = Filled(64, 0xFF);
    image[60] = 0;
    std::string delta = ImageDelta(Filled(64, 0xFF), image);
    delta[0] = 10;  // the image said to be 10 bytes: the change at 60 lies outside it
    EXPECT_FALSE(ApplyImageDelta(Filled(64, 0xFF), delta));
    EXPECT_FALSE(ApplyImageDelta({}, delta.substr(0, delta.size() - 2)));
}

// Number, labels and writes are left unset here: the number comes from SiteHistory::Add, the
// others from Label and NoteWrite.
HistoryVersion Meta(const char* what, int64_t at) {
    HistoryVersion v;
    v.timeMs = at;
    v.author = {"wang", "PC-01", "张工"};
    v.what = what;
    v.changedCount = 1;
    v.changes = {"设备 001 名称: 大门 → 后门"};
    v.card = "customer=华联超市\n";
    return v;
}

// One buffer is changed step by step, so the versions build on each other: version 2 differs from
// 1 at byte 5, and version 3 has that change and the one at 1500. Label and NoteWrite find a
// version by its number, so they must come after the Add that creates it.
SiteHistory ThreeVersions() {
    SiteHistory h;
    Bytes image = Pattern(2000);
    h.Add(image, Meta("建立历史", 1000));
    image[5] ^= 0xFF;
    h.Add(image, Meta("保存 终端设备", 2000));
    image[1500] ^= 0x11;
    h.Add(image, Meta("导入防区表", 3000));
    h.Label(2, "交接");
    h.NoteWrite(3, {"udp 10.0.0.190:4017", 3500, "完成"});
    return h;
}

// Comparing ImageOf for each version, not only the newest image, shows that older images can still
// be rebuilt after decoding.
TEST(SiteHistoryTest, ReadsBackWhatItWrote) {
    const SiteHistory h = ThreeVersions();
    const auto back = SiteHistory::Decode(h.Encode());
    ASSERT_TRUE(back);
    ASSERT_EQ(h.Versions().size(), back->Versions().size());
    for (size_t i = 0; i < h.Versions().size(); ++i) {
        const HistoryVersion& a = h.Versions()[i];
        const HistoryVersion& b = back->Versions()[i];
        EXPECT_EQ(a.number, b.number);
        EXPECT_EQ(a.timeMs, b.timeMs);
        EXPECT_EQ(a.author, b.author);
        EXPECT_EQ(a.what, b.what);
        EXPECT_EQ(a.changes, b.changes);
        EXPECT_EQ(a.labels, b.labels);
        EXPECT_EQ(a.writes, b.writes);
        EXPECT_EQ(a.card, b.card);
        EXPECT_EQ(h.ImageOf(a.number), back->ImageOf(b.number));
    }
    EXPECT_EQ(h.NewestImage(), back->NewestImage());
}

TEST(SiteHistoryTest, NumbersLabelsAndImages) {
    const SiteHistory h = ThreeVersions();
    EXPECT_EQ(3, h.Newest()->number);
    ASSERT_TRUE(h.NewestLabelled("交接"));
    EXPECT_EQ(2, h.NewestLabelled("交接")->number);
    EXPECT_FALSE(h.NewestLabelled("验收"));
    // Built apart from the history: only byte 5 is flipped, since the change at 1500 belongs to
    // version 3.
    Bytes second = Pattern(2000);
    second[5] ^= 0xFF;
    EXPECT_EQ(second, h.ImageOf(2));
    EXPECT_FALSE(h.ImageOf(4));
    // Label needs a history that can be changed, hence the copy. It returns false for an unknown
    // number, but true for a label the version already has.
    SiteHistory copy = h;
    EXPECT_FALSE(copy.Label(9, "x"));
    EXPECT_TRUE(copy.Label(2, "交接"));
    EXPECT_EQ(1u, copy.Find(2)->labels.size()) << "a label is kept once";
}

// The lines are cut to the limit while changedCount keeps the full figure, so a reader can still
// tell that 40 more changes were made than are listed.
TEST(SiteHistoryTest, KeepsAtMostItsShareOfChangeLines) {
    SiteHistory h;
    HistoryVersion meta = Meta("缺省设置", 1);
    meta.changes.assign(kKeptChangeLines + 40, "x");
    meta.changedCount = static_cast<int>(meta.changes.size());
    const HistoryVersion& v = h.Add(Pattern(10), meta);
    EXPECT_EQ(kKeptChangeLines, v.changes.size());
    EXPECT_EQ(static_cast<int>(kKeptChangeLines + 40), v.changedCount);
}

TEST(SiteHistoryTest, NeverReadsAFileThatIsNotWhole) {
    const std::string bytes = ThreeVersions().Encode();
    std::string flipped = bytes;
    // Flipping a single bit keeps the length the same, so the size alone can't give the damage
    // away.
    flipped[bytes.size() / 2] ^= 0x01;
    std::string otherMagic = bytes;
    otherMagic[0] = 'X';
    const std::pair<const char*, std::string> cases[] = {
        {"cut short", bytes.substr(0, bytes.size() - 3)},
        {"a byte changed", flipped},
        {"another file", otherMagic},
        {"empty", ""},
        {"header only", bytes.substr(0, 12)},
        {"bytes after the end", bytes + "x"},
    };
    for (const auto& [name, damaged] : cases) EXPECT_FALSE(SiteHistory::Decode(damaged)) << name;
}

// A file that does not exist yet is reported as None, which is distinct from Damaged.
TEST(SiteHistoryFileTest, SavesAndLoadsBack) {
    testsupport::TempDir dir("history");
    const Site site(dir.Path().string());
    EXPECT_EQ(HistoryState::None, LoadHistory(site, 0).state);
    ASSERT_TRUE(SaveHistory(site, ThreeVersions()));
    const HistoryLoad load = LoadHistory(site, 0);
    EXPECT_EQ(HistoryState::Whole, load.state);
    EXPECT_EQ(3u, load.history.Versions().size());
}

TEST(SiteHistoryFileTest, SetsADamagedFileAsideUnderANameOfItsOwn) {
    testsupport::TempDir dir("history");
    const Site site(dir.Path().string());
    std::string bytes = ThreeVersions().Encode();
    bytes[20] ^= 0x40;
    const Bytes damaged(bytes.begin(), bytes.end());
    // 2027-01-03 15:23:04 UTC
    const int64_t at = 1798989784000;
    // Both passes use the same time, and the first file set aside is still there in the second, so
    // the name must gain "-2" instead of overwriting it.
    for (const char* expected : {"PanelCfgV20-history.damaged-20270103-152304.dat",
                                 "PanelCfgV20-history.damaged-20270103-152304-2.dat"}) {
        // Written anew in each pass, because loading a damaged history moves it away from
        // HistoryPath.
        testsupport::WriteBytes(HistoryPath(site), damaged);
        const HistoryLoad load = LoadHistory(site, at);
        EXPECT_EQ(HistoryState::Damaged, load.state);
        EXPECT_TRUE(load.history.Empty());
        EXPECT_EQ(site.File(expected), load.setAside);
        EXPECT_EQ(damaged, testsupport::ReadBytes(site.File(expected))) << "kept as it was";
        EXPECT_FALSE(platform::FileExists(HistoryPath(site)));
    }
}

}  // namespace
