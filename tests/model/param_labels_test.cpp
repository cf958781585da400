// The labels beside the map: every parameter of the map has its row, every row names a
// parameter and a column it has, and the item lists a choice reads through stay whole.

#include "model/param_labels.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

#include "model/param_map.h"
#include "model/params.h"

using namespace model;

namespace {

TEST(ParamNamesTest, ListsEveryEntryOfTheMapOnceAndEachLooksUp) {
    const std::vector<std::string_view> names = ParamNames();
    const std::string_view map(ParamMap, kParamMapLength);
    EXPECT_EQ(names.size(), static_cast<size_t>(std::count(map.begin(), map.end(), '.')));
    for (std::string_view name : names) {
        ParamItem item;
        EXPECT_TRUE(LookupParam(name, item)) << name;
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    }
}

TEST(ParamLabelsTest, EveryParameterOfTheMapIsItsRow) {
    for (std::string_view name : ParamNames()) {
        const ParamRow* prow = FindParam(name);
        ASSERT_NE(prow, nullptr) << name;
        EXPECT_EQ(prow->name, name);
    }
    EXPECT_EQ(FindParam("NO-SUCH-NAME"), nullptr);
}

TEST(ParamLabelsTest, EveryLabelledColumnIsAColumnTheParameterHas) {
    for (const ParamRow& prow : Params()) {
        EXPECT_LE(prow.columns.size(), prow.cols) << prow.name;
        EXPECT_TRUE(prow.columns.empty() || prow.label.empty())
            << prow.name << ": one label for every column, or one per column, not both";
        for (const ParamColumn& column : prow.columns)
            EXPECT_FALSE(column.label.empty()) << prow.name;
    }
}

TEST(ParamLabelsTest, FieldLabelIsTheLabelAndTheColonTheEditorsPutAfterIt) {
    EXPECT_EQ(FieldLabel(Param::GateAddr), "网关：");
    EXPECT_EQ(FieldLabel(Param::TelNum, 3), "用户号码1：");
    EXPECT_EQ(LabelOf(Param::PPwu, 1), "操作密码2");
    EXPECT_EQ(LabelOf(Param::PPwu, 2), "") << "columns no editor shows have no label";
    EXPECT_EQ(LabelOf(Param::AlarmRecord), "");
}

// A choice stores the index of its item (the link point from 1): each list covers the
// values the parameter's element can select in the editors.
TEST(ParamLabelsTest, ChoiceListsCoverTheirValues) {
    EXPECT_EQ(LinkDeviceItems().size(), 128u);
    EXPECT_EQ(LinkPointItems().front(), "01");
    EXPECT_EQ(LinkPointItems().back(), "64");
    for (int zone = 0; zone < 8; ++zone) {
        EXPECT_EQ(ZoneTypeItems(zone)[5], zone < 3 ? "禁止" : "警情发布") << zone;
    }
    EXPECT_EQ(ZoneTypeItems(1).size(), ZoneTypeItems(0).size() + 1) << "the empty tenth item";
    EXPECT_EQ(KeypadNames().front(), "主键盘");
}

}  // namespace
