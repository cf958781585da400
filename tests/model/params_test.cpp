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
    for (const ParamSpec& spec : Params()) {
        const Factory& f = spec.factory;
        switch (f.scope) {
            case Factory::Scope::None:
                EXPECT_FALSE(f.why.empty()) << spec.name << " has no factory value and no reason";
                break;
            case Factory::Scope::Every:
            case Factory::Scope::FirstElement:
                EXPECT_GT(f.value.size, 0u) << spec.name;
                EXPECT_LE(f.value.size, spec.elemSize)
                    << spec.name << ": value wider than its bytes";
                break;
            case Factory::Scope::Computed:
                ASSERT_NE(f.computed, nullptr) << spec.name;
                EXPECT_LE(f.computed(0, 0).size(), spec.elemSize) << spec.name;
                break;
        }
    }
}

TEST(ParamsTest, EveryParameterIsWrittenByAGroupOrSaysWhyNot) {
    for (const ParamSpec& spec : Params()) {
        if (spec.group.group < 0) {
            EXPECT_FALSE(spec.group.why.empty()) << spec.name << " is in no group and says not why";
        }
    }
}

// What the installer sees reads in a way the documents can show: a choice through its
// items (the zone type's depend on the zone), a parameter no one sees says why in its lack
// of a group or value, never silently.
TEST(ParamsTest, EveryParameterTheInstallerSeesReadsAsAValue) {
    for (const ParamSpec& spec : Params()) {
        const bool seen = ShownColumns(spec.id) > 0;
        if (!seen) {
            EXPECT_TRUE(spec.kind == ValueKind::Record ||
                        spec.factory.scope == Factory::Scope::None)
                << spec.name << " has no label: the documents and the editors leave it out";
            continue;
        }
        EXPECT_NE(spec.kind, ValueKind::Record) << spec.name;
        if (spec.kind == ValueKind::Choice && spec.id != Param::ZoneSort) {
            EXPECT_NE(spec.items, nullptr) << spec.name << ": a choice without items";
        }
        if (spec.kind == ValueKind::Ip) {
            EXPECT_EQ(spec.elemSize, 4u) << spec.name;
        }
    }
}

TEST(ParamsTest, ConstantsAndRowsAgreeWithTheMapText) {
    for (const ParamSpec& spec : Params()) {
        ParamItem looked;
        ASSERT_TRUE(LookupParam(spec.name, looked)) << spec.name;
        const ParamItem item = ItemOf(spec.id);
        EXPECT_EQ(std::string(item.name), spec.name);
        EXPECT_EQ(item.address, looked.address) << spec.name;
        EXPECT_EQ(item.rows, looked.rows) << spec.name;
        EXPECT_EQ(item.cols, looked.cols) << spec.name;
        EXPECT_EQ(item.elemSize, looked.elemSize) << spec.name;
    }
    EXPECT_EQ(ParamNames().size(), kParamCount);
}

}  // namespace
