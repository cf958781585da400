// The report, the zone table and the JSON of an image; a zone table read back writes
// exactly what it names, refuses a bad file whole, and an export read back leaves the
// image byte for byte as it was.

#include "documents/zone_table.h"

#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "documents/diff.h"
#include "documents/image_fixture.h"
#include "documents/param_text.h"
#include "documents/report.h"
#include "documents/utf8.h"
#include "model/config_image.h"
#include "model/factory_defaults.h"
#include "model/text_rules.h"
#include "platform/system/gbk.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

using namespace imagetest;
using namespace documents;

// The header of earlier versions, which the import still reads; most tables below use it,
// and what holds for them holds for today's table, which only adds the device's name.
const std::string kHeader =
    "device,zone,name,type,link1 device,link1 point,link1 property,link2 device,link2 point,"
    "link2 property,link3 device,link3 point,link3 property\n";
const std::string kChineseHeader =
    "设备号,设备名称,防区号,防区名称,防区类型,联动1 设备,联动1 点数,联动1 属性,联动2 设备,"
    "联动2 点数,联动2 属性,联动3 设备,联动3 点数,联动3 属性\n";

std::string Trimmed(const std::string& name) {
    const size_t first = name.find_first_not_of(' ');
    return first == std::string::npos ? ""
                                      : name.substr(first, name.find_last_not_of(' ') - first + 1);
}

// Returns the text before each line feed and drops whatever follows the last one: "a\nb" gives
// only "a". A quoted field holding a line break would be split in two, so this suits only tables
// whose names have none.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST(ZoneTableExportTest, FactoryTableListsThePresentZonesInTheEditorsTerms) {
    const std::vector<std::string> lines = Lines(ExportCsv(ImageView(FactoryImage())));
    ASSERT_GE(lines.size(), 2u);
    // The byte-order mark first, so that a spreadsheet does not take the file for GBK.
    EXPECT_EQ(lines[0] + "\n", std::string(kUtf8Bom) + kChineseHeader);
    EXPECT_EQ(ZoneTableHeader() + "\n", kChineseHeader);
    // The device's name beside its number; names without the factory's spaces at their ends.
    EXPECT_EQ(lines[1],
              "000,00号设备,1,000设备防区1,立即,60,01,5:异常合正常断开,62,01,4:布防合撤防断开,00,"
              "01,3:报警合撤防断开");
    EXPECT_EQ(lines.back(),
              "127,主机本身,8,主机自带的防区8,立即,61,64,5:异常合正常断开,63,64,4:布防合撤防断开,"
              "127,01,3:报警合撤防断开");
    // Devices 60 to 63 are output boards: no zones.
    for (const std::string& line : lines) {
        for (const char* board : {"060,", "061,", "062,", "063,"}) {
            EXPECT_FALSE(line.starts_with(board)) << line;
        }
    }
    EXPECT_EQ(lines.size(), 1u + (128u - 4u) * 8u);
}

// A comma or a quote forces quotes around the field, and a quote inside is doubled. Spaces at
// either end and an empty field do not.
TEST(ZoneTableExportTest, FieldsAreQuotedOnlyWhenTheyMustBe) {
    struct Case {
        std::string text, field;
    } const cases[] = {{"前门", "前门"},
                       {" 003设备 ", " 003设备 "},
                       {"a,b", "\"a,b\""},
                       {"say \"hi\"", "\"say \"\"hi\"\"\""},
                       {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

TEST(ZoneTableExportTest, ReportLeavesOutAbsentZonesAndIdleLinkagesAndMasksPasswords) {
    Bytes image = FactoryImage();
    // Type 254 marks a zone absent. Only the third zone of device 000 gets it, yet the count falls
    // to 2 although zones 4 to 8 keep their types: the present zones end at the first absent one.
    Put(image, "ZONE-SORT", 0, ZoneCol(0, 2), {254});
    // Row 1 is the second linkage and property 0 disables it, so the expected line goes from
    // linkage 1 straight to linkage 3.
    Put(image, "LD-ATTR", 1, ZoneCol(0, 0), {0});
    const std::string masked = ExportText(ImageView(image), false);
    EXPECT_NE(masked.find("  设备 000  属性: 1：模块  名称: 00号设备         防区个数: 2\n"
                          "    防区 1  名称:  000设备防区1  类型: 立即  联动1: 设备60 点01 "
                          "5:异常合正常断开  联动3: 设备00 点01 3:报警合撤防断开\n"
                          "    防区 2  名称:  000设备防区2"),
              std::string::npos);
    EXPECT_EQ(masked.find("000设备防区3"), std::string::npos);
    // An output board has no zones: the next device follows its line.
    const size_t board = masked.find("  设备 060  属性: 5：输出设备  名称: 00号指示灯板");
    ASSERT_NE(board, std::string::npos);
    // Twelve is the length in bytes of the expected text: two spaces, two characters of three
    // UTF-8 bytes, a space and three digits.
    EXPECT_EQ(masked.substr(masked.find('\n', board) + 1, 12), "  设备 061");
    EXPECT_NE(masked.find("【系统】\n  管理员密码: ******\n"), std::string::npos);
    EXPECT_NE(masked.find("  键盘 主键盘\n    编程密码: ******\n"), std::string::npos);
    EXPECT_NE(masked.find("  主机IP地址: 0.0.0.0\n"), std::string::npos);
    EXPECT_EQ(masked.find("735982"), std::string::npos);
    const std::string shown = ExportText(ImageView(image), true);
    EXPECT_NE(shown.find("  管理员密码: 735982\n"), std::string::npos);
    EXPECT_NE(shown.find("    编程密码: 482917\n"), std::string::npos);
}

TEST(ZoneTableExportTest, JsonGroupsEveryParameterBySectionAndSubject) {
    Bytes image = FactoryImage();
    Put(image, "ZONE-NAME", 0, ZoneCol(2, 0), Gbk("a\"b\\"));
    const std::string json = ExportJson(ImageView(image), false);
    EXPECT_TRUE(
        json.starts_with("{\n  \"终端设备\": {\n    \"设备 000\": {\"属性\": \"1：模块\", "));
    EXPECT_TRUE(json.ends_with("\"中心2 通讯协议\": \"2:公开协议\"}}\n}\n"));
    EXPECT_NE(json.find("}},\n  \"防区\": {\n    \"设备 000 防区 1\": {\"名称\": "),
              std::string::npos);
    EXPECT_NE(json.find("\"设备 002 防区 1\": {\"名称\": \"a\\\"b\\\\\", \"类型\": \"立即\""),
              std::string::npos);
    EXPECT_NE(json.find("\"管理员密码\": \"******\""), std::string::npos);
    EXPECT_NE(ExportJson(ImageView(image), true).find("\"管理员密码\": \"735982\""),
              std::string::npos);
    // A cheap check that the nesting closes. It counts braces inside values too, so it holds only
    // while no name or other text in the image contains one.
    EXPECT_EQ(std::count(json.begin(), json.end(), '{'), std::count(json.begin(), json.end(), '}'));
}

// A site folder with the factory image, entered for the test.
class ZoneImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.Enter();
        testsupport::WriteBytes(kImageFileName, FactoryImage());
    }
    Bytes Image() const { return testsupport::ReadBytes(kImageFileName); }
    // Writes the content byte for byte, so a test chooses the encoding itself, then imports it
    // into the image on disk. Image() reads that file afresh, so it shows what was really stored.
    ImportResult Import(const std::string& content) {
        testsupport::WriteBytes("zones.csv", Bytes(content.begin(), content.end()));
        return ImportZoneFile("zones.csv", kImageFileName);
    }
    testsupport::TempDir dir{"zoneimport"};
};

// An empty cell leaves its element alone, so the first row does not touch linkage 2 or the
// property of linkage 3. A choice may be given by its number alone (7 for 07, 2 for the property
// that starts with 2:) or by its full text, as in the second row. The quoted name carries a comma.
TEST_F(ZoneImportTest, WritesExactlyTheElementsARowNames) {
    const ImportResult result = Import(kHeader +
                                       "003,2,后门,火警,7,9,2,,,,127,64,\n"
                                       "127,8,\"仓库,北\",延时,,,,,,0:禁止联动,,,\n");
    EXPECT_TRUE(result.imported) << result.message;
    // The whole images are compared, so a change to an element that neither row names would add a
    // line here and fail the test.
    EXPECT_EQ(DiffLines(FactoryImage(), Image()),
              (std::vector<std::string>{
                  "设备 003 防区 2 名称:  003设备防区2 → 后门",
                  "设备 003 防区 2 类型: 立即 → 火警",
                  "设备 003 防区 2 联动1 设备: 60 → 07",
                  "设备 003 防区 2 联动1 点数: 04 → 09",
                  "设备 003 防区 2 联动1 属性: 5:异常合正常断开 → 2:报警合布防断开",
                  "设备 003 防区 2 联动3 设备: 03 → 127",
                  "设备 003 防区 2 联动3 点数: 01 → 64",
                  "设备 127 防区 8 名称: 主机自带的防区8 → 仓库,北",
                  "设备 127 防区 8 类型: 立即 → 延时",
                  "设备 127 防区 8 联动2 属性: 4:布防合撤防断开 → 0:禁止联动",
              }));
    // The name as the zone editor stores it: GBK text, then zeros to the field's end.
    ParamItem item;
    ASSERT_TRUE(LookupParam("ZONE-NAME", item));
    const Bytes image = Image();
    // The new name takes 4 bytes in GBK and the other 12 of the field must be zero. The old name
    // was 13 bytes long, so a tail left over from it would show.
    Bytes expected = Gbk(platform::Utf8ToGbk("后门"));
    expected.resize(16, 0);
    const auto at = image.begin() + ElementOffset(item, 0, ZoneCol(3, 1));
    EXPECT_EQ(Bytes(at, at + 16), expected);
}

// Today's table: Chinese headings, a device's name beside its number to find it by. The
// name is the device's (终端设备 changes it): a table that changes it is refused whole at
// its cell, and a bad cell is named by the heading the file has.
TEST_F(ZoneImportTest, TheChineseTableIsReadAndNamesItsColumnsByItsHeadings) {
    const std::string good = "005,05号设备,1,前门,立即,,,,,,,,,\n";
    const ImportResult ok = Import(kChineseHeader + good + "006,,2,后门,,,,,,,,,,\n");
    ASSERT_TRUE(ok.imported) << ok.message;
    EXPECT_EQ(ok.message, "已导入 2 个防区到 " + std::string(kImageFileName) + "。");
    EXPECT_EQ(DiffLines(FactoryImage(), Image()),
              (std::vector<std::string>{"设备 005 防区 1 名称:  005设备防区1 → 前门",
                                        "设备 006 防区 2 名称:  006设备防区2 → 后门"}));

    testsupport::WriteBytes(kImageFileName, FactoryImage());
    const struct {
        const char* what;
        std::string row;
        std::string error;
    } cases[] = {
        {"a renamed device", "007,大门,1,前门,立即,,,,,,,,,",
         "第 3 行第 2 列（设备名称）：设备名称“大门”与设备 007 的名称“07号设备”不同；"
         "设备名称请在终端设备中修改"},
        {"a zone out of range", "007,07号设备,9,前门,立即,,,,,,,,,",
         "第 3 行第 3 列（防区号）：防区号“9”不在 1 至 8 之间"},
        {"a bad link", "007,07号设备,1,前门,立即,,,,,,,200,,",
         "第 3 行第 12 列（联动3 设备）：联动3 设备“200”不是可选的一项"},
        {"a row of the old width", "007,1,前门,立即,,,,,,,,,", "第 3 行：有 13 列，应为 14 列"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportResult result = Import(kChineseHeader + good + c.row + "\n");
        EXPECT_FALSE(result.imported);
        EXPECT_EQ(result.errors, std::vector<std::string>{c.error});
        EXPECT_EQ(Image(), FactoryImage());
    }
    // The old table's columns are counted as that file has them.
    const ImportResult old = Import(kHeader + "007,9,前门,立即,,,,,,,,,\n");
    EXPECT_EQ(old.errors,
              std::vector<std::string>{"第 2 行第 2 列（zone）：防区号“9”不在 1 至 8 之间"});
}

// 导出防区表 writes what the command line's export prints, and says why it cannot.
TEST_F(ZoneImportTest, TheExportIsSavedAsTheCommandLinePrintsIt) {
    EXPECT_EQ(ExportZoneFile(kImageFileName, "out.csv"), "");
    const Bytes saved = testsupport::ReadBytes("out.csv");
    std::string text(saved.begin(), saved.end());
    std::string unix;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) unix += text[i];
    }
    EXPECT_EQ(unix, ExportCsv(ImageView(FactoryImage())));
    EXPECT_TRUE(
        ExportZoneFile("missing.pel", "other.csv").starts_with("无法读取配置文件: missing.pel"));
    EXPECT_FALSE(std::filesystem::exists("other.csv"));
}

// The same table as a spreadsheet may save it: UTF-8 with or without a byte-order mark,
// or GBK. Each writes the same name.
TEST_F(ZoneImportTest, Utf8WithOrWithoutTheMarkAndGbkReadAlike) {
    const std::string utf8 = kHeader + "005,1,前门,立即,,,,,,,,,\n";
    const struct {
        const char* what;
        std::string bytes;
    } files[] = {{"UTF-8", utf8},
                 {"UTF-8 with a byte-order mark", std::string(kUtf8Bom) + utf8},
                 {"GBK", platform::Utf8ToGbk(utf8)}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        // Each encoding starts from the factory image. Otherwise the name stored by the pass
        // before would satisfy the comparison even if this import wrote nothing.
        testsupport::WriteBytes(kImageFileName, FactoryImage());
        const ImportResult result = Import(file.bytes);
        ASSERT_TRUE(result.imported) << result.message;
        // The row gives a type as well, but it equals the one already stored, so only the name
        // differs.
        EXPECT_EQ(DiffLines(FactoryImage(), Image()),
                  std::vector<std::string>{"设备 005 防区 1 名称:  005设备防区1 → 前门"});
    }
}

// A GBK table (not UTF-8) with bytes that are no GBK character: refused at the cell that
// holds them, never read as '?' and stored. A lead byte with a comma behind it is half a
// character at the end of its cell.
TEST_F(ZoneImportTest, AGbkCellThatDoesNotDecodeIsRefusedAtItsLineAndColumn) {
    const std::string good = platform::Utf8ToGbk("001,1,好的,立即,,,,,,,,,\n");
    const struct {
        const char* what;
        std::string row;
        std::vector<std::string> errors;
    } cases[] = {
        {"a byte no GBK character has",
         "002,1,\xFF" + platform::Utf8ToGbk("门") + ",立即,,,,,,,,,",
         {"第 3 行第 3 列（name）：含有不是 GBK 编码的字节，无法识别"}},
        {"half a character before the comma",
         "002,1,ab\x81,立即,,,,,,,,,",
         {"第 3 行第 3 列（name）：含有不是 GBK 编码的字节，无法识别"}},
        {"two cells",
         "002,1,\xFF,\xFF,,,,,,,,,",
         {"第 3 行第 3 列（name）：含有不是 GBK 编码的字节，无法识别",
          "第 3 行第 4 列（type）：含有不是 GBK 编码的字节，无法识别"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportResult result = Import(kHeader + good + c.row + "\n");
        EXPECT_FALSE(result.imported);
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_EQ(Image(), FactoryImage());
    }
}

// A name whose bytes are not all GBK exports with '?' for them; reading the export back
// keeps the bytes the image has, never the '?' it showed.
TEST_F(ZoneImportTest, ANameWithBytesThatAreNoGbkSurvivesExportAndImport) {
    ParamItem item;
    ASSERT_TRUE(LookupParam("ZONE-NAME", item));
    Bytes image = FactoryImage();
    const Bytes name = {0xFF, 'A', 'B', 0x81, 0};
    std::copy(name.begin(), name.end(), image.begin() + ElementOffset(item, 0, ZoneCol(5, 0)));
    testsupport::WriteBytes(kImageFileName, image);
    const std::string csv = ExportCsv(ImageView(image));
    ASSERT_NE(csv.find("\n005,05号设备,1,?AB?,"), std::string::npos);
    const ImportResult result = Import(csv);
    ASSERT_TRUE(result.imported) << result.message;
    EXPECT_EQ(Image(), image);
}

// A message quotes the start of a bad cell, however long the cell is.
TEST_F(ZoneImportTest, AHugeCellIsNamedByItsStartOnly) {
    std::string name;
    for (int i = 0; i < 350000; ++i) name += "门";  // a megabyte of UTF-8
    const ImportResult result = Import(kHeader + "002,1," + name + ",立即,,,,,,,,,\n");
    EXPECT_FALSE(result.imported);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0], "第 2 行第 3 列（name）：名称“" + model::Excerpt(name) + "”有 " +
                                    std::to_string(2 * 350000) + " 字节（GBK），最多 15 字节");
    EXPECT_LT(result.errors[0].size(), 200u);
}

TEST_F(ZoneImportTest, AFileTooLargeToBeAZoneTableIsCalledSo) {
    std::string huge = kHeader;
    huge.resize((16u << 20) + 1, ' ');
    const ImportResult result = Import(huge);
    EXPECT_FALSE(result.imported);
    EXPECT_EQ(result.message, "防区表文件过大（超过 16 MiB），不是防区表: zones.csv");
    EXPECT_EQ(Image(), FactoryImage());
}

TEST_F(ZoneImportTest, AnImageAnotherHolderHasIsCalledInUse) {
    model::ConfigImage holder;
    ASSERT_TRUE(holder.OpenRead(kImageFileName));
    const ImportResult result = Import(kHeader + "003,2,后门,火警,,,,,,,,,\n");
    holder.Close();
    EXPECT_FALSE(result.imported);
    EXPECT_EQ(result.message, model::ImageStatusMessage(model::ImageStatus::InUse));
    EXPECT_EQ(Image(), FactoryImage());
}

struct BadRow {
    const char* row;
    std::vector<std::string> errors;
};
// GoogleTest finds this by argument lookup and prints the row when a case fails, instead of the
// raw bytes of the struct.
void PrintTo(const BadRow& c, std::ostream* os) { *os << c.row; }

class ZoneImportRefusalTest : public ::testing::TestWithParam<BadRow> {};

// The bad row comes after a good one, so its line is 3.
TEST_P(ZoneImportRefusalTest, ListsEveryErrorWithItsLineAndKeepsNothing) {
    const std::string file = kHeader + "001,1,好的,立即,,,,,,,,,\n" + GetParam().row + "\n";
    const ZoneTable table = ParseZoneTable(file);
    EXPECT_EQ(table.errors, GetParam().errors);
    EXPECT_TRUE(table.edits.empty());
}

// Each row breaks one rule, except the last, whose two errors show that checking goes on after the
// first. The name limit is counted in GBK bytes: seven Chinese characters make 14 and pass, eight
// make 16 and exceed 15. Errors that concern the whole row, a wrong number of columns or a zone
// given twice, name the line but no column.
INSTANTIATE_TEST_SUITE_P(
    Rows, ZoneImportRefusalTest,
    ::testing::Values(
        BadRow{"128,1,x,立即,,,,,,,,,",
               {"第 3 行第 1 列（device）：设备号“128”不在 000 至 127 之间"}},
        BadRow{"abc,1,x,立即,,,,,,,,,",
               {"第 3 行第 1 列（device）：设备号“abc”不在 000 至 127 之间"}},
        BadRow{"000,0,x,立即,,,,,,,,,", {"第 3 行第 2 列（zone）：防区号“0”不在 1 至 8 之间"}},
        BadRow{"000,9,x,立即,,,,,,,,,", {"第 3 行第 2 列（zone）：防区号“9”不在 1 至 8 之间"}},
        BadRow{"000,1,一二三四五六七八,立即,,,,,,,,,",
               {"第 3 行第 3 列（name）：名称“一二三四五六七八”有 16 字节（GBK），最多 15 字节"}},
        BadRow{"000,1,x😀,立即,,,,,,,,,",
               {"第 3 行第 3 列（name）：名称“x😀”含有 GBK 无法表示的字符"}},
        BadRow{"000,1,前\t门,立即,,,,,,,,,",
               {"第 3 行第 3 列（name）：名称含有控制字符（如换行、制表符）"}},
        BadRow{"000,1,\"前门\x01\",立即,,,,,,,,,",
               {"第 3 行第 3 列（name）：名称含有控制字符（如换行、制表符）"}},
        BadRow{"000,1,x,走廊,,,,,,,,,", {"第 3 行第 4 列（type）：类型“走廊”不是可选的一项"}},
        // 警情发布 is an item of zones 4 to 8 only.
        BadRow{"000,2,x,警情发布,,,,,,,,,",
               {"第 3 行第 4 列（type）：类型“警情发布”不是可选的一项"}},
        BadRow{"000,1,x,立即,128,,,,,,,,",
               {"第 3 行第 5 列（link1 device）：联动1 设备“128”不是可选的一项"}},
        BadRow{"000,1,x,立即,,0,,,,,,,",
               {"第 3 行第 6 列（link1 point）：联动1 点数“0”不是可选的一项"}},
        BadRow{"000,1,x,立即,,,,,65,,,,",
               {"第 3 行第 9 列（link2 point）：联动2 点数“65”不是可选的一项"}},
        BadRow{"000,1,x,立即,,,,,,,,,8:取反",
               {"第 3 行第 13 列（link3 property）：联动3 属性“8:取反”不是可选的一项"}},
        BadRow{"000,1,x,立即", {"第 3 行：有 4 列，应为 13 列"}},
        BadRow{"001,1,again,立即,,,,,,,,,", {"第 3 行：该防区已在第 2 行给出"}},
        BadRow{"300,1,x,走廊,,,,,,,,,",
               {"第 3 行第 1 列（device）：设备号“300”不在 000 至 127 之间",
                "第 3 行第 4 列（type）：类型“走廊”不是可选的一项"}}));

TEST_F(ZoneImportTest, BadFileIsRefusedWholeWithEveryErrorAndNothingWritten) {
    const ImportResult result = Import(kHeader + "003,2,后门,火警,,,,,,,,,\n" + "\n" +
                                       "004,1,\"多行\n名称\",立即,,,,,,,,,\n" +
                                       "004,2,x,立即,x9,,,,,,,,\n" + "004,3,x,无此类型,,,,,,,,,\n");
    EXPECT_FALSE(result.imported);
    EXPECT_EQ(Image(), FactoryImage());
    EXPECT_EQ(result.errors, (std::vector<std::string>{
                                 "第 4 行第 3 列（name）：名称含有控制字符（如换行、制表符）",
                                 "第 6 行第 5 列（link1 device）：联动1 设备“x9”不是可选的一项",
                                 "第 7 行第 4 列（type）：类型“无此类型”不是可选的一项"}));
    EXPECT_EQ(result.message,
              "未导入任何数据：共 " + std::to_string(result.errors.size()) + " 处错误");
}

TEST_F(ZoneImportTest, FileWithoutTheHeaderIsRefused) {
    const ImportResult result = Import("003,2,后门,火警,,,,,,,,,\n");
    EXPECT_FALSE(result.imported);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_TRUE(result.errors[0].starts_with("第 1 行：表头应为 设备号,设备名称,防区号,"))
        << result.errors[0];
    EXPECT_EQ(Image(), FactoryImage());
}

// Random values every editor could have stored: names of GBK text, listed types (absent
// zones among them), linkages on listed devices and points, every attribute.
Bytes NoisyImage(uint32_t seed) {
    // The standard fixes the numbers mt19937 yields for a seed, so a seed gives the same image on
    // every run and a failure can be repeated.
    std::mt19937 rng(seed);
    // Gives 0 to n - 1. The result is a byte, so n must lie between 1 and 256.
    auto pick = [&](int n) { return static_cast<uint8_t>(rng() % static_cast<uint32_t>(n)); };
    const char* const parts[] = {"前", "门", "仓库", "A", "7", " ", "北,", "\"", "区"};
    Bytes image = FactoryImage();
    // The attribute decides whether a device has zones: 5, for one, is an output board with none.
    // Random attributes therefore mix devices with and without rows in the table.
    for (uint32_t d = 0; d < 128; ++d) Put(image, "ZDSB-ATTR", 0, d, {pick(8)});
    for (int col = 0; col < 1024; ++col) {
        std::string name;
        while (name.size() < 12 && pick(4) != 0) name += parts[pick(9)];
        // The loop adds a part only below 12 UTF-8 bytes, so at worst 11 single-byte characters
        // are followed by the 4 GBK bytes of 仓库. That makes 15, the longest name an import
        // accepts.
        Bytes field = Gbk(platform::Utf8ToGbk(name));
        // Some names carry bytes behind their end, as an older file may: a name the
        // table repeats must keep them.
        if (pick(5) == 0 && field.size() < 14) field.insert(field.end(), {0, 0xAA, 0x55});
        // The bytes added behind a name need three places, so only names up to 13 bytes get them:
        // 13 + 3 fills the field of 16 and does not run into the next zone's name.
        Put(image, "ZONE-NAME", 0, static_cast<uint32_t>(col), field);
        Put(image, "ZONE-SORT", 0, static_cast<uint32_t>(col),
            {pick(6) == 0 ? uint8_t{254} : pick(9)});
        for (uint32_t k = 0; k < 3; ++k) {
            // Devices count from 0 to 127 but points from 1 to 64, hence the added 1; a point of 0
            // is not a listed choice.
            Put(image, "ZONE-LD", k, static_cast<uint32_t>(col),
                {pick(128), uint8_t(1 + pick(64))});
            Put(image, "LD-ATTR", k, static_cast<uint32_t>(col), {pick(8)});
        }
    }
    return image;
}

// Covers what a table can easily lose: quotes, commas and spaces in names, absent zones and bytes
// behind a name's end. Writing a name again when it has not changed would wipe those bytes and
// fail the comparison.
TEST_F(ZoneImportTest, ExportedTableReadBackLeavesTheImageByteForByte) {
    for (const Bytes& image : {FactoryImage(), NoisyImage(7), NoisyImage(1234)}) {
        testsupport::WriteBytes(kImageFileName, image);
        const std::string csv = ExportCsv(ImageView(image));
        ASSERT_TRUE(Import(csv).imported);
        EXPECT_EQ(Image(), image);
    }
}

TEST_F(ZoneImportTest, ExportedTableCarriesEveryPresentZoneIntoAnotherImage) {
    const Bytes noisy = NoisyImage(99);
    ASSERT_TRUE(Import(ExportCsv(ImageView(noisy))).imported);
    const Bytes imported = Image();
    for (int d = 0; d < 128; ++d) {
        for (int z = 0; z < PresentZones(ImageView(noisy), d); ++z) {
            const ZoneText want = DescribeZone(ImageView(noisy), d, z);
            const ZoneText got = DescribeZone(ImageView(imported), d, z);
            // As the table showed it: without spaces at its ends.
            ASSERT_EQ(Trimmed(got.name), Trimmed(want.name)) << d << "/" << z;
            // A zone its attribute makes present may hold no listed type: its cell is
            // empty and the type is left as it was.
            if (!want.type.empty()) {
                ASSERT_EQ(got.type, want.type) << d << "/" << z;
            }
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(got.links[k].device, want.links[k].device) << d << "/" << z;
                ASSERT_EQ(got.links[k].point, want.links[k].point) << d << "/" << z;
                ASSERT_EQ(got.links[k].property, want.links[k].property) << d << "/" << z;
            }
        }
    }
}

}  // namespace
