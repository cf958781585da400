// The parameters' table: each row says how its parameter is covered (a factory value, a
// group that writes it, how the documents show it) or why it is not, so that a row added
// without one of them fails here with the reason.

#include "model/params.h"

#include <gtest/gtest.h>
#include <string>

#include "model/param_map.h"

using namespace model;

namespace {

TEST(ParamsTest, EveryParameterHasAFactoryValueOrSaysWhyNot) {
    for (const ParamRow& prow : Params()) {
        const Factory& f = prow.factory;
        switch (f.scope) {
            case Factory::Scope::None:
                EXPECT_FALSE(f.why.empty()) << prow.name << " has no factory value and no reason";
                break;
            case Factory::Scope::Every:
            case Factory::Scope::FirstElement:
                EXPECT_GT(f.value.size, 0u) << prow.name;
                EXPECT_LE(f.value.size, prow.elemSize)
                    << prow.name << ": value wider than its bytes";
                break;
            case Factory::Scope::Computed:
                ASSERT_NE(f.computed, nullptr) << prow.name;
                EXPECT_LE(f.computed(0, 0).size(), prow.elemSize) << prow.name;
                break;
        }
    }
}

TEST(ParamsTest, EveryParameterIsWrittenByAGroupOrSaysWhyNot) {
    for (const ParamRow& prow : Params()) {
        if (prow.group.group < 0) {
            EXPECT_FALSE(prow.group.why.empty()) << prow.name << " is in no group and says not why";
        }
    }
}

// What the installer sees reads in a way the documents can show: a choice through its
// items (the zone type's depend on the zone), a parameter no one sees says why in its lack
// of a group or value, never silently.
TEST(ParamsTest, EveryParameterTheInstallerSeesReadsAsAValue) {
    for (const ParamRow& prow : Params()) {
        const bool seen = ShownColumns(prow.id) > 0;
        if (!seen) {
            EXPECT_TRUE(prow.kind == ValueKind::Record ||
                        prow.factory.scope == Factory::Scope::None)
                << prow.name << " has no label: the documents and the editors leave it out";
            continue;
        }
        EXPECT_NE(prow.kind, ValueKind::Record) << prow.name;
        if (prow.kind == ValueKind::Choice && prow.id != Param::ZoneSort) {
            EXPECT_NE(prow.items, nullptr) << prow.name << ": a choice without items";
        }
        if (prow.kind == ValueKind::Ip) {
            EXPECT_EQ(prow.elemSize, 4u) << prow.name;
        }
    }
}

TEST(ParamsTest, ConstantsAndRowsAgreeWithTheMapText) {
    for (const ParamRow& prow : Params()) {
        ParamItem looked;
        ASSERT_TRUE(LookupParam(prow.name, looked)) << prow.name;
        const ParamItem item = ItemOf(prow.id);
        EXPECT_EQ(std::string(item.name), prow.name);
        EXPECT_EQ(item.address, looked.address) << prow.name;
        EXPECT_EQ(item.rows, looked.rows) << prow.name;
        EXPECT_EQ(item.cols, looked.cols) << prow.name;
        EXPECT_EQ(item.elemSize, looked.elemSize) << prow.name;
    }
    EXPECT_EQ(ParamNames().size(), kParamCount);
}

}  // namespace
