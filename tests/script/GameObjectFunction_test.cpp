/*
 * Exercises the numbered component table and the scene object helpers that scripts use. The table
 * tests walk the row numbers and check both kinds of row: those whose type is registered, and
 * those that must answer with nothing and a report. The other tests build small hierarchies with
 * Make, call one helper and check the resulting parents, placement, layers or destruction. Where
 * destruction is deferred, a frame has to be stepped before the result can be seen.
 */
#include "script/GameObjectFunction.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <stdexcept>

#include "assets/GameObjectPool.h"
#include "engine/physics/Physics.h"
#include "engine/scene/SceneManager.h"
#include "support/EngineFixture.h"

namespace gof_test {

// Stands in for a screen UI panel: any component type with an integer "depth" field.
class DepthPanel : public engine::ScriptBehaviour {
 public:
  int depth = 0;
};
// Registers the type by name together with its field, so that code holding only the TypeInfo can
// reach depth.
KESTRA_REGISTER_TYPE(DepthPanel, "Tests.DepthPanel", "ScriptBehaviour") { type.Field("depth", &DepthPanel::depth); }

// Registered by the test below, as a later library would register the type of a row.
class LateType : public engine::ScriptBehaviour {};

}  // namespace gof_test

namespace {

using DorvFramework::GameObjectFunction;
using engine::GameObject;
using engine::Vector3;
using GOF = GameObjectFunction;

// The rows whose types this tree registers: screen UI label (2), texture (5), widget (44), the script
// behaviours (10, 11), box collider (12), data holder (22), the renderers (26, 27, 30) and the camera (50).
// Rows resolve as their types land; the test prints the current figure.
const std::set<int> kResolveAtLeast = {2, 5, 10, 11, 12, 19, 20, 22, 26, 27, 30, 31, 44, 50, 51, 54};

class GameObjectFunctionTest : public kestra_test::EngineTest {
 protected:
  GameObject* Make(const std::string& name, GameObject* parent = nullptr) {
    GameObject* go = GameObject::Create(name);
    if (parent) go->transform()->SetParent(parent->transform(), false);
    return go;
  }
};

TEST_F(GameObjectFunctionTest, ComponentTypeNumbersThatResolve) {
  std::vector<int> resolved;
  std::string line;
  for (int id = 0; id < GOF::kComponentTypeCount; ++id) {
    const engine::TypeInfo* type = GOF::ComponentType(id);
    // Rows without a type are skipped here; the test of unresolved rows covers them.
    if (!type) continue;
    resolved.push_back(id);
    EXPECT_EQ(type->name, GOF::ComponentTypeName(id)) << "row " << id << " resolves by its registered name";
    EXPECT_TRUE(type->isComponent) << id;
    line += (line.empty() ? "" : " ") + std::to_string(id) + "=" + type->name;
  }
  std::cout << "component type ids that resolve: " << resolved.size() << " of 64: " << line << "\n";
  // Puts the figure into the test report as well as on the console.
  RecordProperty("resolved", static_cast<int>(resolved.size()));
  // This is a lower bound: further rows may resolve without failing the test, but none of these
  // may stop resolving.
  for (int id : kResolveAtLeast)
    EXPECT_NE(GOF::ComponentType(id), nullptr) << "row " << id << " (" << GOF::ComponentTypeName(id) << ")";
  // A few rows whose contract number the scripts rely on, checked by name.
  EXPECT_STREQ(GOF::ComponentTypeName(0), "UIPanel");
  EXPECT_STREQ(GOF::ComponentTypeName(19), "NavMeshAgent");
  EXPECT_STREQ(GOF::ComponentTypeName(20), "Animator");
  EXPECT_STREQ(GOF::ComponentTypeName(46), "Kestra.AudioRecorder");
  EXPECT_STREQ(GOF::ComponentTypeName(48), "Velk.SelectImage");
  EXPECT_STREQ(GOF::ComponentTypeName(54), "Velk.TerrainNavData");
  EXPECT_STREQ(GOF::ComponentTypeName(63), "Velk.AuditAtlasChange");
}

// Every row whose type does not exist yet answers as a type that no object has: none, the lookup's report,
// the engine's unknown-type report for an add, and never a crash.
TEST_F(GameObjectFunctionTest, RowsOfTypesNotBuiltYetAnswerWithTheirErrors) {
  GameObject* go = Make("probe");
  // Gives the searches through children an object to visit, so their empty answers do not come
  // from an empty hierarchy.
  Make("kid", go);
  int unresolved = 0;
  for (int id = 0; id < GOF::kComponentTypeCount; ++id) {
    if (GOF::ComponentType(id)) continue;
    SCOPED_TRACE(id);
    ++unresolved;
    // Cleared for each row, so the counts below belong to this row alone.
    log_->Clear();
    EXPECT_EQ(GOF::TryGetComponent(go, id), nullptr);
    EXPECT_EQ(GOF::GetComponent(go, id), nullptr);
    // Two lookups have run but one report is expected: TryGetComponent misses silently and
    // GetComponent logs.
    EXPECT_EQ(log_->Count(std::string("GameObjectToLua::GetComponent error!there are no com Type=") +
                          GOF::ComponentTypeName(id) + " in obj=probe"),
              1);
    EXPECT_EQ(GOF::AddComponnent(go, id), nullptr);
    EXPECT_EQ(GOF::GetAndAddComponent(go, id), nullptr);
    // One report comes from AddComponnent and one from GetAndAddComponent, which falls back to
    // adding after its lookup misses.
    EXPECT_EQ(log_->Count(std::string("AddComponent asking for invalid type '") + GOF::ComponentTypeName(id) +
                          "' on game object 'probe'"),
              2);
    EXPECT_EQ(GOF::FindChildByComponent(go, id), nullptr);
    // The searches answer a miss with no value at all, not with an empty list.
    EXPECT_FALSE(GOF::GetComponentInChildren(go, id, 1).has_value());
    EXPECT_FALSE(GOF::FindChildsByComponent(go, id, 1).has_value());
  }
  // The one component is the transform that the object was created with.
  EXPECT_EQ(go->components().size(), 1u) << "nothing was added";
  // Guards against a loop that skipped every row and so checked nothing.
  EXPECT_GT(unresolved, 0);
}

TEST_F(GameObjectFunctionTest, ARowResolvesOnceItsTypeRegistersAfterFirstUse) {
  constexpr int kRow = 63;
  if (GOF::ComponentType(kRow)) GTEST_SKIP() << GOF::ComponentTypeName(kRow) << " is built now";
  GameObject* go = Make("late");
  // This miss has to come before the registration: it shows that a failed lookup is not remembered
  // and that the row is resolved again later.
  EXPECT_EQ(GOF::TryGetComponent(go, kRow), nullptr);
  engine::TypeRegistry::Get().Register<gof_test::LateType>(GOF::ComponentTypeName(kRow), "ScriptBehaviour");
  ASSERT_NE(GOF::ComponentType(kRow), nullptr);
  engine::Component* added = GOF::AddComponnent(go, kRow);
  ASSERT_NE(dynamic_cast<gof_test::LateType*>(added), nullptr);
  EXPECT_EQ(GOF::TryGetComponent(go, kRow), added);
}

TEST_F(GameObjectFunctionTest, IdsOutsideTheTableRaise) {
  GameObject* go = Make("ids");
  // The last two ids would turn into the valid rows 0 and 5 if they were cut to 32 bits before the
  // range check. The check must therefore see the full 64-bit value.
  for (int64_t id : {int64_t{-1}, int64_t{64}, int64_t{1} << 32, int64_t{(1LL << 32) + 5}}) {
    SCOPED_TRACE(id);
    EXPECT_THROW(GOF::ComponentTypeName(id), std::out_of_range);
    EXPECT_THROW(GOF::TryGetComponent(go, id), std::out_of_range);
    // The id is checked before the object, so a bad id raises even when there is no object.
    EXPECT_THROW(GOF::TryGetComponent(nullptr, id), std::out_of_range);
    EXPECT_THROW(GOF::AddComponnent(go, id), std::out_of_range);
    EXPECT_THROW(GOF::GetAndAddComponent(go, id), std::out_of_range);
    EXPECT_THROW(GOF::FindChildsByComponent(go, id, 0), std::out_of_range);
  }
  EXPECT_EQ(go->components().size(), 1u);
}

// The depths change step by step along the chain root, mid, leaf, and each expectation follows
// from the state left by the lines before it. The result is the largest depth that counts, but no
// less than 1.
TEST_F(GameObjectFunctionTest, PanelDepthIsTheLargestOnActiveAncestorsAndAtLeastOne) {
  const engine::TypeInfo* panel = engine::TypeRegistry::Get().Find("Tests.DepthPanel");
  GameObject* root = Make("root");
  GameObject* mid = Make("mid", root);
  GameObject* leaf = Make("leaf", mid);
  EXPECT_EQ(GOF::MaxDepthInParent(leaf, panel), 1) << "no panel above";
  root->AddComponent<gof_test::DepthPanel>()->depth = 3;
  mid->AddComponent<gof_test::DepthPanel>()->depth = 7;
  EXPECT_EQ(GOF::MaxDepthInParent(leaf, panel), 7);
  EXPECT_EQ(GOF::MaxDepthInParent(root, panel), 3) << "only the object and its ancestors count";
  // The object's own panel takes part too, but of -4, 7 and 3 the largest is still 7.
  leaf->AddComponent<gof_test::DepthPanel>()->depth = -4;
  EXPECT_EQ(GOF::MaxDepthInParent(leaf, panel), 7);
  // An inactive mid also makes leaf inactive in the hierarchy, so of -4, 7 and 3 only root's 3 is
  // left.
  mid->SetActive(false);
  EXPECT_EQ(GOF::MaxDepthInParent(leaf, panel), 3) << "panels on inactive objects do not count";
  // With root at 0 the largest depth that counts is 0, and the lower limit lifts it to 1.
  root->GetComponent<gof_test::DepthPanel>()->depth = 0;
  EXPECT_EQ(GOF::MaxDepthInParent(leaf, panel), 1);
  // A missing type counts as no panel found and gives 1, while a missing object raises.
  EXPECT_EQ(GOF::MaxDepthInParent(leaf, nullptr), 1);
  EXPECT_THROW(GOF::MaxDepthInParent(nullptr, panel), engine::NullReferenceError);
  // The real row: 1 while the toolkit has no panel type, and the missing object raises either way.
  if (!GOF::ComponentType(0)) {
    EXPECT_EQ(GOF::GetPanelInParent(leaf), 1);
  }
  EXPECT_THROW(GOF::GetPanelInParent(nullptr), engine::NullReferenceError);
}

// The source has a position, a scale, a component and a child of its own, so each check can tell
// what was copied from what was replaced.
TEST_F(GameObjectFunctionTest, CopiesKeepTheNameAndTakeTheirPlace) {
  GameObject* parent = Make("parent");
  GameObject* hero = Make("hero", parent);
  hero->transform()->set_localPosition({1, 2, 3});
  hero->transform()->set_localScale({2, 2, 2});
  hero->AddComponent<engine::BoxCollider>();
  Make("weapon", hero);

  GameObject* copy = GOF::Instantiate(hero);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "hero");
  EXPECT_NE(copy->GetComponent<engine::BoxCollider>(), nullptr);
  EXPECT_EQ(GOF::Find(copy, "weapon")->name(), "weapon");

  // Under a given parent the copy starts at position 0 and scale 1; the source's (1, 2, 3) and
  // scale 2 are not carried over.
  GameObject* under = GOF::InstantiateByParent(hero, parent);
  EXPECT_EQ(under->name(), "hero");
  EXPECT_EQ(under->transform()->parent(), parent->transform());
  EXPECT_EQ(under->transform()->localPosition(), Vector3(0));
  EXPECT_EQ(under->transform()->localScale(), Vector3(1));

  GameObject* uncle = Make("uncle");
  GameObject* brother = Make("brother", uncle);
  brother->transform()->set_localPosition({5, 0, 0});
  brother->transform()->set_localEulerAngles({0, 90, 0});
  brother->transform()->set_localScale({3, 3, 3});
  // The copy becomes a child of the brother's parent and takes position, rotation and scale from
  // the brother, not from the source: (5, 0, 0) and scale 3 instead of (1, 2, 3) and scale 2.
  GameObject* sibling = GOF::InstantiateByBrother(hero, brother);
  EXPECT_EQ(sibling->name(), "hero");
  EXPECT_EQ(sibling->transform()->parent(), uncle->transform());
  EXPECT_EQ(sibling->transform()->localPosition(), Vector3(5, 0, 0));
  EXPECT_TRUE(engine::math::Approximately(sibling->transform()->localEulerAngles(), Vector3(0, 90, 0)));
  EXPECT_EQ(sibling->transform()->localScale(), Vector3(3));

  // A missing source gives null in the first two helpers but raises in InstantiateByBrother. A
  // missing parent or brother raises.
  EXPECT_EQ(GOF::Instantiate(nullptr), nullptr);
  EXPECT_EQ(GOF::InstantiateByParent(nullptr, parent), nullptr);
  EXPECT_THROW(GOF::InstantiateByParent(hero, nullptr), engine::NullReferenceError);
  EXPECT_THROW(GOF::InstantiateByBrother(hero, nullptr), engine::NullReferenceError);
  EXPECT_THROW(GOF::InstantiateByBrother(nullptr, brother), engine::NullReferenceError);
}

// Two branches hang under obj, one active and one switched off at its top. offKid is not switched
// off itself, yet it keeps layer 0 because its parent is inactive.
TEST_F(GameObjectFunctionTest, ChangeLayerReachesActiveDescendantsAndResets) {
  GameObject* ui = Make("ui");
  ui->set_layer(5);
  GameObject* obj = Make("obj");
  obj->transform()->set_localPosition({1, 1, 1});
  GameObject* on = Make("on", obj);
  GameObject* onKid = Make("onKid", on);
  GameObject* off = Make("off", obj);
  GameObject* offKid = Make("offKid", off);
  off->SetActive(false);

  // The layer and position checks after this call show that the exception comes before any change,
  // so a failed call leaves no half-moved object.
  EXPECT_THROW(GOF::ChangeLayer(obj, nullptr), engine::NullReferenceError);
  EXPECT_EQ(obj->layer(), 0) << "a missing parent changes nothing";
  EXPECT_EQ(obj->transform()->localPosition(), Vector3(1));
  EXPECT_THROW(GOF::ChangeLayer(nullptr, ui), engine::NullReferenceError);

  GOF::ChangeLayer(obj, ui);
  EXPECT_EQ(obj->layer(), 5);
  EXPECT_EQ(on->layer(), 5);
  EXPECT_EQ(onKid->layer(), 5);
  EXPECT_EQ(off->layer(), 0);
  EXPECT_EQ(offKid->layer(), 0);
  EXPECT_EQ(obj->transform()->localPosition(), Vector3(0));
}

// The engine destroys at the end of the frame, so every child of the moment goes, none twice.
TEST_F(GameObjectFunctionTest, CleanChildrenDestroysEveryChildAtTheEndOfTheFrame) {
  GameObject* obj = Make("obj");
  // Ref turns false once its object is destroyed, so the kids can be tested after the frame
  // without touching freed objects.
  std::vector<engine::Ref<GameObject>> kids;
  for (int i = 0; i < 4; ++i) kids.emplace_back(Make("kid" + std::to_string(i), obj));
  // An inactive child must be destroyed like the others, unlike in ChangeLayer, which passes over
  // inactive ones.
  kids[1]->SetActive(false);
  GOF::CleanChildren(obj);
  Frames(1);
  for (auto& k : kids) EXPECT_FALSE(k) << "destroyed";
  EXPECT_EQ(GOF::GetChildCount(obj), 0);
  EXPECT_TRUE(obj->IsAlive());

  Make("a", obj);
  Make("b", obj);
  // Both calls ask for the same two children to be destroyed within one frame; the second request
  // must do no harm and log no error.
  GOF::RemoveAllChild(obj);
  GOF::CleanChildren(obj);  // the same children again, before the frame ends
  Frames(1);
  EXPECT_EQ(GOF::GetChildCount(obj), 0);
  EXPECT_EQ(log_->ErrorCount(), 0);
}

// The order matters: the first object is handed over while no manager exists, the second after one
// has been added, so each goes down a different path.
TEST_F(GameObjectFunctionTest, DontDestroyOnLoadGoesToTheResidentManagerOrTheEngine) {
  GameObject* loose = Make("loose");
  GOF::DontDestroyOnLoad(loose);
  EXPECT_EQ(loose->scene(), engine::SceneManager::DontDestroyOnLoadScene()) << "no manager: the engine keeps it";

  GameObject* managerObj = Make("Resident");
  auto* manager = managerObj->AddComponent<Velk::ResidentObjectManager>();
  GameObject* kept = Make("kept");
  GOF::DontDestroyOnLoad(kept);
  EXPECT_EQ(kept->transform()->parent(), manager->transform());
  // A missing object is ignored, even with a manager present.
  GOF::DontDestroyOnLoad(nullptr);
}

}  // namespace
