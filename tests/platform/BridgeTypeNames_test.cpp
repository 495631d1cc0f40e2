// The bridge types' public names as the scripts' existence checks see them, and what stays hidden.
#include <gtest/gtest.h>

#include <utility>

#include "engine/core/TypeRegistry.h"

namespace {

// One expected registration. The flag picks the lookup that must succeed, and the other lookup
// must then fail, so a row checks the kind of a name as well as its presence.
struct Name {
  const char* type;
  const char* name;
  bool method;  // else a field or property
};

TEST(BridgeTypeNames, PublicMethodsAndMembers) {
  const Name names[] = {
      {"Kestra.ChannelAgent", "Init", true},
      {"Kestra.ChannelAgent", "BehaviourTriggerParam", true},
      {"Kestra.ChannelAgent", "IOSMaiVerifyResult", true},
      {"Kestra.ChannelAgent", "SetOnMessageCallBack", true},
      {"Kestra.ChannelAgent", "UserData", false},
      {"Kestra.DialogManager", "showMessage", true},
      {"Kestra.DialogManager", "DialogListener", false},
      {"Kestra.LoginData", "ToString", true},
      {"Kestra.LoginData", "customValueArray", false},
      {"Kestra.UserInfo", "FillAndroidDataSource", true},
      {"Kestra.UserInfo", "IP", false},
      {"Kestra.ChargeData", "MaiToken", false},
      {"Kestra.ChargeData", "DynamicParams", false},
      {"Kestra.DeviceTool", "GetUUID", true},
      {"Kestra.MaiData", "OrderID", false},
      {"Kestra.MaiData", "MaiType", false},
      {"Kestra.MaiRequest", "ToJson", true},
      {"Kestra.MaiRequest", "ProductDescription", false},
  };
  for (const Name& n : names) {
    const engine::TypeInfo* t = engine::TypeRegistry::Get().Find(n.type);
    // An unregistered type ends the test here, before the null pointer is used below; a wrong name
    // only records a failure and the loop goes on to the next row.
    ASSERT_NE(t, nullptr) << n.type;
    EXPECT_EQ(t->HasMethod(n.name), n.method) << n.type << " " << n.name;
    // The negation makes the two lookups exclusive: UserData with false needs HasMethod to be
    // false and HasMember to be true, and a name registered as both kinds fails.
    EXPECT_EQ(t->HasMember(n.name), !n.method) << n.type << " " << n.name;
  }
}

// Private fields and the Java-side names are not members.
TEST(BridgeTypeNames, PrivateAndJavaNamesAreNotMembers) {
  // No kind flag is needed, because both lookups have to miss.
  const std::pair<const char*, const char*> hidden[] = {
      {"Kestra.ChannelAgent", "loginCallback"}, {"Kestra.ChannelAgent", "AgentId"},
      {"Kestra.ChannelAgent", "OnBehaviourTrigger"}, {"Kestra.DialogManager", "dialogManager"},
      {"Kestra.LoginData", "custom"},          {"Kestra.LoginData", "fcmFlag"},
      {"Kestra.UserInfo", "roleId"},           {"Kestra.UserInfo", "SetRoleId"},
      {"Kestra.DeviceTool", "getUniqueID"},     {"Kestra.MaiRequest", "type"},
  };
  for (auto [type, name] : hidden) {
    const engine::TypeInfo* t = engine::TypeRegistry::Get().Find(type);
    // Without this check a misspelt or unregistered type could not be told from a properly hidden
    // name.
    ASSERT_NE(t, nullptr) << type;
    EXPECT_FALSE(t->HasMethod(name)) << type << " " << name;
    EXPECT_FALSE(t->HasMember(name)) << type << " " << name;
  }
}

}  // namespace
