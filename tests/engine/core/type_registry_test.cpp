#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/TypeRegistry.h"

namespace regtest_a {
class Widget : public engine::Component {};
class Gadget : public engine::Component {};
}  // namespace regtest_a
namespace regtest_b {
class Widget : public engine::Component {};
class Gadget : public engine::Component {};
}  // namespace regtest_b

// Two types of one short name: plainly registered, neither keeps it; registered under its full
// name only, the other type keeps it.
REGISTER_COMPONENT(regtest_a::Widget) {}
REGISTER_COMPONENT(regtest_b::Widget) {}
REGISTER_COMPONENT_QUALIFIED(regtest_a::Gadget) {}
REGISTER_COMPONENT(regtest_b::Gadget) {}

namespace {

using engine::TypeRegistry;

TEST(TypeRegistry, AQualifiedTypeLeavesItsShortNameToTheOtherType) {
    EXPECT_EQ(TypeRegistry::Find("Widget"), nullptr) << "shared short names find neither";
    ASSERT_NE(TypeRegistry::Find("regtest_a.Widget"), nullptr);
    ASSERT_NE(TypeRegistry::Find("regtest_b.Widget"), nullptr);
    const engine::ComponentType* gadget = TypeRegistry::Find("Gadget");
    ASSERT_NE(gadget, nullptr);
    EXPECT_EQ(gadget->fullName, "regtest_b.Gadget");
    const engine::ComponentType* qualified = TypeRegistry::Find("regtest_a.Gadget");
    ASSERT_NE(qualified, nullptr);
    EXPECT_NE(qualified, gadget);
    EXPECT_NE(TypeRegistry::Create("regtest_a.Gadget"), nullptr);
}

}  // namespace
