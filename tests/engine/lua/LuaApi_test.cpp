// The binder's record of what it binds, which the Lua API reference is written from: each member with its
// kind, its types as scripts see them, its overloads in the order they are tried, and its description.
#include "engine/lua/LuaApi.h"

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/lua/LuaBinder.h"
#include "engine/lua/LuaClass.h"
#include "support/LuaFixture.h"

namespace {

using Kind = engine::LuaApiMember::Kind;

// Covers bindings the gadget leaves out: an optional argument, an object reference as argument and
// a shared pointer to the bound class itself as result.
struct Probe {
  static int Count(std::optional<int> n) { return n.value_or(0); }
  static engine::GameObject* Owner(engine::Ref<engine::GameObject> go) { return go.Get(); }
  static std::shared_ptr<Probe> Make() { return std::make_shared<Probe>(); }
  std::string label;
};

// Works on the Lua stack directly: it pushes its argument count and returns 1, the number of
// results. Its C++ signature says nothing about Lua types, so the record can only mark it as raw.
int RawCount(lua_State* L) {
  lua_pushinteger(L, lua_gettop(L));
  return 1;
}

// "(integer) -> string | (string) -> string" for calls, "integer rw" for properties.
std::string Shown(const engine::LuaApiMember& m) {
  // A member with a type is a property; anything else is a call with one text for each overload.
  // Both are kept as callables that give their text when asked. A raw function without overloads
  // comes out as just "raw".
  std::string s;
  if (m.type) return m.type() + (m.writable ? " rw" : " r");
  for (auto d : m.overloads) s += (s.empty() ? "" : " | ") + d();
  return m.raw ? "raw" + s : s;
}

class LuaApiRecordTest : public kestra_test::EngineTest {};

TEST_F(LuaApiRecordTest, TheBinderNotesEveryMemberWithItsLuaTypes) {
  engine::LuaState state;
  // The record collects only what is bound while it is alive, so it has to exist before BindAll
  // and the other bindings run.
  engine::LuaApiRecord record;
  engine::LuaBinder::BindAll(state.L());
  lua_test::BindGadget(state.L());
  lua_test::BindGadget(state.L());  // bound again: nothing is noted twice
  // A Doc call describes whatever came just before it: the first one belongs to the class, the
  // second to Count, as the checks at the end confirm.
  engine::LuaClass<Probe>(state.L(), "Tests.Probe")
      .Doc("a class described beside its binding")
      .StaticMethod("Count", &Probe::Count)
      .Doc("how many")
      .StaticMethod("Owner", &Probe::Owner)
      .StaticMethod("Make", &Probe::Make)
      .Field("label", &Probe::label)
      .RawStatic("RawCount", &RawCount);

  struct Expect {
    const char* cls;
    Kind kind;
    const char* name;
    const char* shown;
  };
  // Overloads are joined in the order they are tried, so a changed binding order fails here too.
  // Text without an arrow, as for Fire, means the call returns nothing.
  const Expect expected[] = {
      {"Tests.Gadget", Kind::Method, "Describe",
       "(integer) -> string | (string) -> string | (Vector3) -> string | (integer, integer) -> string"},
      {"Tests.Gadget", Kind::Method, "Add", "(number, number) -> number"},
      {"Tests.Gadget", Kind::Method, "Scale", "(Vector3, number) -> Vector3"},
      {"Tests.Gadget", Kind::Method, "Brighter", "(Color) -> Color"},
      {"Tests.Gadget", Kind::Method, "Fire", "(integer)"},
      {"Tests.Gadget", Kind::Method, "Self", "() -> Tests.Gadget"},
      {"Tests.Gadget", Kind::Method, "Bytes", "() -> string"},
      {"Tests.Gadget", Kind::Method, "Sum", "(integer[]) -> integer"},
      {"Tests.Gadget", Kind::Method, "Table", "() -> table<string, integer>"},
      {"Tests.Gadget", Kind::Method, "TakeTracked", "(any, integer) -> integer"},  // a conversion of its own
      {"Tests.Gadget", Kind::Property, "count", "integer rw"},
      {"Tests.Gadget", Kind::Property, "offset", "Vector3 rw"},
      {"Tests.Gadget", Kind::Property, "onHit", "function(integer) rw"},
      {"Tests.Gadget", Kind::Property, "transform", "function(string) -> string rw"},
      {"Tests.Gadget", Kind::Property, "mode", "Tests.Gadget.Mode rw"},
      {"Tests.Gadget", Kind::StaticProperty, "scale", "number rw"},
      {"Tests.Gadget", Kind::Function, "Twice", "(integer) -> integer"},
      {"Behaviour", Kind::Property, "isActiveAndEnabled", "boolean r"},
      {"Tests.Probe", Kind::Function, "Count", "(integer?) -> integer"},
      {"Tests.Probe", Kind::Function, "Owner", "(GameObject) -> GameObject"},
      {"Tests.Probe", Kind::Function, "Make", "() -> Tests.Probe"},
      {"Tests.Probe", Kind::Property, "label", "string rw"},
      {"Tests.Probe", Kind::Function, "RawCount", "raw"},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(std::string(e.cls) + "." + e.name);
    // The assertion comes first because at() throws for a class that was not recorded.
    ASSERT_TRUE(record.classes.count(e.cls));
    const engine::LuaApiClass& c = record.classes.at(e.cls);
    int found = 0;
    for (const engine::LuaApiMember& m : c.members)
      if (m.kind == e.kind && m.name == e.name) {
        ++found;
        EXPECT_EQ(Shown(m), e.shown);
      }
    // Exactly one match is required: none means the member was not noted, and two would mean that
    // binding the gadget a second time added it again.
    EXPECT_EQ(found, 1);
  }

  const engine::LuaApiClass& gadget = record.classes.at("Tests.Gadget");
  // Compares addresses, so the base has to be the one class entry the binder keeps for
  // ScriptBehaviour, not an equal copy.
  EXPECT_EQ(gadget.info->base, &engine::LuaClassOf<engine::ScriptBehaviour>());
  const engine::LuaApiClass& probe = record.classes.at("Tests.Probe");
  EXPECT_EQ(probe.doc, "a class described beside its binding");
  EXPECT_EQ(probe.members.front().doc, "how many");
  const engine::LuaApiEnum& mode = record.enums.at("Tests.Gadget.Mode");
  using V = std::pair<std::string, long long>;
  // Comparing whole lists checks the order and the number of the values as well as their names.
  EXPECT_EQ(mode.values, (std::vector<V>{{"Off", 0}, {"Slow", 1}, {"Fast", 2}}));
}

// Without a record installed nothing is noted: setting up a state costs what it did.
// A record that ends gives the previous one back.
TEST_F(LuaApiRecordTest, NothingIsNotedWithoutARecord) {
  engine::LuaState state;
  // Stops the test if a record is still installed, since BindAll below must run without one.
  ASSERT_EQ(engine::LuaApiRecord::Current(), nullptr);
  engine::LuaBinder::BindAll(state.L());
  engine::LuaApiRecord outer;
  {
    // The newest record is the current one and takes the notes alone; nothing is passed on to the
    // outer one. Leaving the block ends it and makes the outer record current again, so records
    // must end in the reverse order of their creation, as scopes ensure.
    engine::LuaApiRecord inner;
    lua_test::BindGadget(state.L());
    EXPECT_EQ(inner.classes.count("Tests.Gadget"), 1u);
  }
  EXPECT_EQ(engine::LuaApiRecord::Current(), &outer);
  EXPECT_TRUE(outer.classes.empty()) << "the bindings before it and those noted in the inner record";
}

}  // namespace
