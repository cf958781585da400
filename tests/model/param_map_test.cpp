/*
 * Pins the map text, the layout it describes and the lookup that reads it. kEntries is the
 * reference: EntryText turns its rows back into text for a comparison with the start of ParamMap,
 * and the parametrised test looks up each row by name. Layout rules are checked on MapEntries
 * instead, which reads the whole map through ParamNames and LookupParam and so takes in parameters
 * added after the table. The remaining tests feed malformed texts to the shape check, feed names
 * that must not be found to the lookup, and work out element offsets.
 */
#include "model/param_map.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace model;

namespace {

// The name is borrowed, not owned: it points at a literal in kEntries or at a string MapEntries
// keeps, and copies of an entry share that pointer.
struct Entry {
    const char* name;
    uint32_t address;
    uint32_t rows;
    uint32_t cols;
    uint32_t elemSize;
};

// The panel's parameter table as the panel first knew it, in the order of the map text.
// A parameter added later comes after these (the boot file keeps what the panel knows).
const Entry kEntries[] = {
    {"P-PWS", 4000, 1, 1, 6},           {"P-PWP", 4010, 8, 1, 6},
    {"P-PWU", 4100, 8, 8, 6},           {"P-AL8X", 4600, 1, 1, 6},
    {"ALARM-TIME", 4700, 8, 1, 2},      {"EXIT-TIME", 4716, 8, 1, 2},
    {"ENTER-TIME", 4732, 8, 1, 2},      {"FOLLOW-ALARM", 4770, 8, 1, 1},
    {"FOLLOW-OPT", 4780, 8, 1, 1},      {"ZDSB-KEYPAD", 4900, 8, 128, 1},
    {"ZDSB-ATTR", 6000, 1, 128, 1},     {"TEL-NUM", 6200, 1, 11, 15},
    {"TEL-RING-NUM", 6501, 1, 1, 1},    {"TEL-ARM-REPORT", 6502, 1, 1, 1},
    {"TEL-TEST-TIME", 6503, 1, 1, 2},   {"TEL-ALARM-ID", 6505, 1, 1, 2},
    {"TEL-ALARM-ATTR", 6507, 1, 1, 1},  {"TEL-ARM-ATTR", 6508, 1, 1, 1},
    {"IP-ADDR", 6510, 1, 1, 4},         {"GATE-ADDR", 6514, 1, 1, 4},
    {"UDP-S-PORT", 6518, 1, 1, 2},      {"UDP-PORT", 6518, 1, 1, 2},
    {"UDP-D-PORT", 6520, 1, 1, 2},      {"CENTER-IP-ADDR", 6522, 1, 2, 4},
    {"CENTER1-IP-ADDR", 6522, 1, 1, 4}, {"CENTER2-IP-ADDR", 6526, 1, 1, 4},
    {"IP-MASK", 6530, 1, 1, 4},         {"COMM-ADDR", 6534, 1, 1, 1},
    {"PRN-ENABLE", 6536, 1, 1, 1},      {"PRN-ALARM-EN", 6537, 1, 1, 1},
    {"PRN-TRL-EN", 6538, 1, 1, 1},      {"PRN-OPT-EN", 6539, 1, 1, 1},
    {"PRN-TEST-TIME", 6540, 1, 1, 2},   {"PWU-DISARM-EN", 6542, 8, 1, 1},
    {"IP-CEN-SPEC", 6550, 1, 2, 1},     {"RS232-SPEC", 6552, 1, 1, 1},
    {"BAT-TRL-EN", 6553, 1, 1, 1},      {"ALARM-RECORD", 7000, 1, 500, 8},
    {"OPT-RECORD", 11000, 1, 500, 8},   {"ZONE-NAME", 15000, 1, 1024, 16},
    {"ZDSB-NAME", 32768, 1, 128, 16},   {"ZONE-SORT", 35000, 1, 1024, 1},
    {"ZONE-LD", 37000, 3, 1024, 2},     {"LD-ATTR", 44000, 3, 1024, 1},
};

// Writes the map's own form, name, colon, four decimal numbers and a closing dot. The first row
// gives "P-PWS:4000,1,1,6.", which is 17 characters, the least an entry may have.
std::string EntryText(const Entry& e) {
    return std::string(e.name) + ":" + std::to_string(e.address) + "," + std::to_string(e.rows) +
           "," + std::to_string(e.cols) + "," + std::to_string(e.elemSize) + ".";
}

// Every entry of the map as the lookup reads it: those above and any added since.
std::vector<Entry> MapEntries() {
    std::vector<Entry> entries;
    for (std::string_view name : ParamNames()) {
        ParamItem item;
        EXPECT_TRUE(LookupParam(name, item)) << name;
        // An entry needs a NUL-terminated name, which a string_view does not promise, so each name
        // is copied here. A deque leaves its elements in place when it grows at the end; a vector
        // would move short strings and leave the earlier c_str pointers dangling. Being static, it
        // outlives the returned entries, and each further call adds its own copies.
        static std::deque<std::string> names;  // where the entries' names stay put
        entries.push_back(
            {names.emplace_back(name).c_str(), item.address, item.rows, item.cols, item.elemSize});
    }
    return entries;
}

TEST(ParamMapText, StartsWithTheTableWrittenOutByteForByteAndEndsWithItsNul) {
    std::string expected;
    for (const Entry& e : kEntries) expected += EntryText(e);
    const std::string text(ParamMap, kParamMapLength);
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    // What follows are whole entries of parameters added since, in the same shape.
    if (text.size() > expected.size()) {
        // Runs only when something follows the table, because the shape check refuses an empty
        // text.
        EXPECT_TRUE(map_text::IsWellFormed(std::string_view(text).substr(expected.size())));
    }
    // strlen stops at the first NUL, so equality shows that the text has none inside it.
    EXPECT_EQ(std::strlen(ParamMap), kParamMapLength);
    EXPECT_EQ(ParamMap[kParamMapLength], '\0');
    EXPECT_EQ(std::string(ParamMap, 51), "P-PWS:4000,1,1,6.P-PWP:4010,8,1,6.P-PWU:4100,8,8,6.");
}

// The boot file as it was when the map text was still typed in by hand: however the text
// is made, the panel reads these bytes first (a parameter added since follows them).
TEST(ParamMapText, BeginsWithTheBootFileByteForByte) {
    // Typed out separately from kEntries, so a slip in a table row or in EntryText cannot hide
    // itself. A map shorter than this fails too, since substr then returns less than the whole.
    const std::string_view kBootFile =
        "P-PWS:4000,1,1,6."
        "P-PWP:4010,8,1,6."
        "P-PWU:4100,8,8,6."
        "P-AL8X:4600,1,1,6."
        "ALARM-TIME:4700,8,1,2."
        "EXIT-TIME:4716,8,1,2."
        "ENTER-TIME:4732,8,1,2."
        "FOLLOW-ALARM:4770,8,1,1."
        "FOLLOW-OPT:4780,8,1,1."
        "ZDSB-KEYPAD:4900,8,128,1."
        "ZDSB-ATTR:6000,1,128,1."
        "TEL-NUM:6200,1,11,15."
        "TEL-RING-NUM:6501,1,1,1."
        "TEL-ARM-REPORT:6502,1,1,1."
        "TEL-TEST-TIME:6503,1,1,2."
        "TEL-ALARM-ID:6505,1,1,2."
        "TEL-ALARM-ATTR:6507,1,1,1."
        "TEL-ARM-ATTR:6508,1,1,1."
        "IP-ADDR:6510,1,1,4."
        "GATE-ADDR:6514,1,1,4."
        "UDP-S-PORT:6518,1,1,2."
        "UDP-PORT:6518,1,1,2."
        "UDP-D-PORT:6520,1,1,2."
        "CENTER-IP-ADDR:6522,1,2,4."
        "CENTER1-IP-ADDR:6522,1,1,4."
        "CENTER2-IP-ADDR:6526,1,1,4."
        "IP-MASK:6530,1,1,4."
        "COMM-ADDR:6534,1,1,1."
        "PRN-ENABLE:6536,1,1,1."
        "PRN-ALARM-EN:6537,1,1,1."
        "PRN-TRL-EN:6538,1,1,1."
        "PRN-OPT-EN:6539,1,1,1."
        "PRN-TEST-TIME:6540,1,1,2."
        "PWU-DISARM-EN:6542,8,1,1."
        "IP-CEN-SPEC:6550,1,2,1."
        "RS232-SPEC:6552,1,1,1."
        "BAT-TRL-EN:6553,1,1,1."
        "ALARM-RECORD:7000,1,500,8."
        "OPT-RECORD:11000,1,500,8."
        "ZONE-NAME:15000,1,1024,16."
        "ZDSB-NAME:32768,1,128,16."
        "ZONE-SORT:35000,1,1024,1."
        "ZONE-LD:37000,3,1024,2."
        "LD-ATTR:44000,3,1024,1.";
    EXPECT_EQ(std::string_view(ParamMap, kParamMapLength).substr(0, kBootFile.size()), kBootFile);
}

TEST(ParamMapText, GivesEveryParameterBytesOfItsOwnAboveTheBootFile) {
    // Two names share bytes only where one stands for part of the other.
    const std::vector<std::pair<std::string_view, std::string_view>> aliases = {
        {"UDP-S-PORT", "UDP-PORT"},
        {"CENTER-IP-ADDR", "CENTER1-IP-ADDR"},
        {"CENTER-IP-ADDR", "CENTER2-IP-ADDR"},
    };
    // The loops below meet each pair in both orders, so a pair listed one way round must match
    // either way.
    const auto isAlias = [&](std::string_view a, std::string_view b) {
        return std::find(aliases.begin(), aliases.end(), std::pair(a, b)) != aliases.end() ||
               std::find(aliases.begin(), aliases.end(), std::pair(b, a)) != aliases.end();
    };
    // One past the last byte: ZONE-LD ends at 37000 + 3 * 1024 * 2 = 43144.
    const auto end = [](const Entry& e) { return e.address + e.rows * e.cols * e.elemSize; };
    const std::vector<Entry> entries = MapEntries();
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        // The text takes offsets 0 to kParamMapLength - 1 and its NUL the next one, so a parameter
        // has to start strictly above kParamMapLength.
        EXPECT_GT(e.address, kParamMapLength) << "the boot file lies at address 0";
        for (const Entry& other : entries) {
            // Ranges that merely touch do not overlap: CENTER1-IP-ADDR ends at 6526, where
            // CENTER2-IP-ADDR starts, so those two need no alias entry.
            if (&other == &e || other.address >= end(e) || e.address >= end(other)) continue;
            EXPECT_TRUE(isAlias(e.name, other.name)) << "overlaps " << other.name;
        }
    }
}

// The build refuses a map text the lookup could misread; these are the ways to break it.
TEST(ParamMapText, ShapeCheckRefusesEveryMalformedEntry) {
    // Apart from the empty text and the sixteen-character one, the malformed texts are longer than
    // 16 characters, so length alone does not explain their refusal. The overlong name has 20
    // characters, one more than the 19 allowed. The entry at address 19 is itself 19 characters
    // long, so its parameter would start right at the end of its text. The last case makes sure a
    // good final entry does not excuse a bad one before it.
    const struct {
        const char* what;
        std::string_view text;
        bool wellFormed;
    } cases[] = {
        {"the map's own text", std::string_view(ParamMap, kParamMapLength), true},
        {"one entry", "ABC-DEFGH:4000,1,1,6.", true},
        {"no text", "", false},
        {"no colon", "ABCDEFGHIJ4000,1,1,6.", false},
        {"no name", ":40000000,1,1,600000.", false},
        {"a name longer than the item's field", "ABCDEFGHIJKLMNOPQRST:4000,1,1,6.", false},
        {"a missing number", "ABC-DEFGH:4000,1,,6.", false},
        {"three numbers", "ABC-DEFGHIJ:4000,1,1.", false},
        {"no final dot", "ABC-DEFGH:4000,1,1,6", false},
        {"a letter among the digits", "ABC-DEFGH:40x0,1,1,6.", false},
        {"sixteen characters, too short to skip", "ABCD:4000,1,1,6.", false},
        {"an address inside the boot file", "ABC-DEFGH:19,1,1,6.", false},
        {"a good entry after a bad one", "ABC-DEFGH:4000,1,1.ABC-DEFGH:4000,1,1,6.", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(map_text::IsWellFormed(c.text), c.wellFormed) << c.what;
    }
}

TEST(ParamMapText, KeepsWhatTheLookupReliesOn) {
    // Every entry is long enough to pass over 16 characters unread, and no name is the
    // start of another, so a prefix can never stand for a longer name.
    const std::vector<Entry> entries = MapEntries();
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        EXPECT_GE(EntryText(e).size(), 17u);
        EXPECT_LE(std::strlen(e.name), 19u);
        for (const Entry& other : entries) {
            if (&other == &e) continue;
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            // IP-ADDR inside CENTER-IP-ADDR is therefore accepted, while a name such as ZONE
            // beside ZONE-NAME would fail.
            EXPECT_NE(std::string(other.name).rfind(e.name, 0), 0u) << other.name;
        }
    }
}

// Carries no state of its own; it lets each table row run, and fail, as a separate test.
class LookupEveryEntry : public ::testing::TestWithParam<Entry> {};

TEST_P(LookupEveryEntry, FillsAddressShapeAndElementSize) {
    const Entry& e = GetParam();
    ParamItem item;
    // This overload takes its key from item.name and fills the other fields of the same item, so
    // the name has to be in place before the call.
    std::strcpy(item.name, e.name);
    ASSERT_TRUE(LookupParam(item));
    EXPECT_STREQ(item.name, e.name);
    EXPECT_EQ(item.address, e.address);
    EXPECT_EQ(item.rows, e.rows);
    EXPECT_EQ(item.cols, e.cols);
    EXPECT_EQ(item.elemSize, e.elemSize);

    ParamItem byView;
    // The second overload takes the name apart from the item, and must give the same address and
    // total size as the first.
    ASSERT_TRUE(LookupParam(std::string_view(e.name), byView));
    EXPECT_EQ(byView.address, e.address);
    EXPECT_EQ(TotalBytes(byView), e.rows * e.cols * e.elemSize);
}

INSTANTIATE_TEST_SUITE_P(ParamMap, LookupEveryEntry, ::testing::ValuesIn(kEntries),
                         [](const testing::TestParamInfo<Entry>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must be unique. No table name contains an
                             // underscore, so replacing the hyphens cannot make two of them equal:
                             // UDP-S-PORT becomes UDP_S_PORT.
                             std::string n = info.param.name;
                             for (char& c : n) {
                                 if (c == '-') c = '_';
                             }
                             return n;
                         });

TEST(LookupParam, UnknownNamesAreNotFoundAndLeaveTheItemAsItWas) {
    // Near misses of real names: a bare prefix, wrong case, added spaces, a tail, an extra
    // character. "LD-ATTR." and "P-PWS:4000" carry the map's own punctuation, and the latter even
    // occurs in the text, so a plain text search would wrongly find it.
    const char* const names[] = {
        "",           "ZONE",
        "zone-name",  "P-pws",
        "P-PWS ",     " P-PWS",
        "P-PWSX",     "PWS",
        "LD-ATTR.",   "P-PWS:4000",
        "LD-ATTR:44", "CENTER3-IP-ADDR",
        "ZDSB-NAMEX", "1234567890123456789",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ParamItem item;
        std::strcpy(item.name, name);
        // Four different values that match no table row, so a partly written or swapped field
        // shows after the failed lookup.
        item.address = 111;
        item.rows = 22;
        item.cols = 333;
        item.elemSize = 44;
        EXPECT_FALSE(LookupParam(item));
        EXPECT_EQ(item.address, 111u);
        EXPECT_EQ(item.rows, 22);
        EXPECT_EQ(item.cols, 333u);
        EXPECT_EQ(item.elemSize, 44);
    }
}

TEST(LookupParam, ANameFieldWithoutItsNulIsNotFound) {
    ParamItem item;
    // Fills the whole field and leaves no NUL, so the lookup has to stop at the field's end
    // instead of reading on into the next members.
    std::memset(item.name, 'A', sizeof item.name);
    EXPECT_FALSE(LookupParam(item));
}

TEST(LookupParam, NamesThatDoNotFitTheFieldAreNotLookedUpCutShort) {
    ParamItem item;
    // Cut to 19 characters this would still be no map name, but a cut name must never
    // count as found; neither may a name with a NUL inside it.
    EXPECT_FALSE(LookupParam("P-PWS-AND-A-LONG-TAIL", item));
    // The explicit length 7 keeps the NUL and the X in the view. Made from the bare literal it
    // would end after P-PWS, a real name, and be found.
    EXPECT_FALSE(LookupParam(std::string_view("P-PWS\0X", 7), item));
    EXPECT_EQ(item.address, 0u);
}

TEST(LookupParam, ElementOffsetsFollowRowMajorOrder) {
    ParamItem item;
    ASSERT_TRUE(LookupParam("ZONE-LD", item));
    // Row times columns plus column, times the element size, on top of the address: 37000 + (2 *
    // 1024 + 9) * 2 = 41114.
    EXPECT_EQ(ElementOffset(item, 2, 9), 41114u);  // third linkage of zone 1 of device 1
    EXPECT_EQ(ElementOffset(item, 0, 0), 37000u);
    ASSERT_TRUE(LookupParam("P-PWU", item));
    EXPECT_EQ(ElementOffset(item, 3, 7), 4286u);  // keypad 3, slot 7
    ASSERT_TRUE(LookupParam("ZDSB-KEYPAD", item));
    // The last element of the block, at 5923, one byte before its end at 4900 + 8 * 128 = 5924.
    EXPECT_EQ(ElementOffset(item, 7, 127), 4900u + 7 * 128 + 127);
}

}  // namespace
