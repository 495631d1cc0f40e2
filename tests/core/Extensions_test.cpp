/*
 * Checks helpers for transforms, game objects, colours, parsed texts, collections, types, byte
 * order, layer masks and camera captures against hand-computed results. Tests on the
 * ExtensionsTest fixture run inside an engine because they build game objects; the others are
 * plain tests on values. Three script types are registered ahead of the tests and serve the
 * component, cast and field-listing checks. The random generator and the layer names are shared
 * state, so tests seed the one before drawing from it and put back the name they set in the other.
 */
#include "core/Extensions.h"

#include <gtest/gtest.h>

#include <stb_image.h>

#include <cmath>
#include <memory>
#include <set>

#include "engine/core/Random.h"
#include "support/EngineFixture.h"

namespace Tests {
// Base and Derived carry one field each, so a field list shows which type an entry came from.
struct Base : engine::ScriptBehaviour {
  int a = 0;
};
struct Derived : Base {
  int b = 0;
};
// Its only link to Base is ScriptBehaviour, so a cast to Tests::Base has to yield null for it.
struct Plain : engine::ScriptBehaviour {};
}  // namespace Tests

KESTRA_REGISTER_TYPE(Tests::Base, "Tests.ExtBase", "ScriptBehaviour") { type.Field("a", &Tests::Base::a); }
KESTRA_REGISTER_TYPE(Tests::Derived, "Tests.ExtDerived", "Tests.ExtBase") { type.Field("b", &Tests::Derived::b); }
KESTRA_REGISTER_TYPE(Tests::Plain, "Tests.ExtPlain", "ScriptBehaviour") {}

namespace {

using kestra_test::EngineTest;
using namespace Kestra;

class ExtensionsTest : public EngineTest {
 protected:
  // Returns the new child, not the parent, so calls nest: Child(Child(a, "x"), "c") builds a/x/c.
  engine::GameObject* Child(engine::GameObject* parent, const std::string& name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent->transform());
    return go;
  }
};

TEST_F(ExtensionsTest, FindHardWalksDirectChildrenOnly) {
  auto* root = engine::GameObject::Create("root");
  auto* a = Child(root, "a");
  auto* b = Child(a, "b");
  Child(Child(a, "x"), "c");  // a/x/c, but not a/c
  auto* firstB = b;
  Child(a, "b");  // a second sibling of the same name
  // Each path segment is looked up among the direct children of the previous match, and of the two
  // siblings named b the first one wins.
  EXPECT_EQ(TransformExtensions::FindHard(root->transform(), "a/b"), firstB->transform());
  EXPECT_EQ(TransformExtensions::FindHard(root->transform(), "a"), a->transform());
  EXPECT_EQ(TransformExtensions::FindHard(root->transform(), "a/c"), nullptr);
  EXPECT_EQ(TransformExtensions::FindHard(root->transform(), "b"), nullptr);
  // The first segment already fails, so the lookup has to stop there instead of going on from
  // null.
  EXPECT_EQ(TransformExtensions::FindHard(root->transform(), "missing/x/c"), nullptr);
  EXPECT_EQ(TransformExtensions::FindHard(root->transform(), "a/x/c")->gameObject()->name(), "c");

  // Unlike FindHard, this search covers the whole subtree and begins with the given transform
  // itself, which is why root finds root.
  EXPECT_EQ(TransformExtensions::FindByName(root->transform(), "root"), root->transform());
  EXPECT_EQ(TransformExtensions::FindByName(root->transform(), "b"), firstB->transform()) << "pre-order";
  EXPECT_EQ(TransformExtensions::FindByName(root->transform(), "c")->parent()->gameObject()->name(), "x");
  EXPECT_EQ(TransformExtensions::FindByName(root->transform(), "none"), nullptr);
}

TEST_F(ExtensionsTest, ComponentsAndLayers) {
  auto* root = engine::GameObject::Create("root");
  auto* kid = Child(root, "kid");
  auto* grandkid = Child(kid, "grandkid");
  EXPECT_FALSE(GameObjectExtensions::HasComponent<Tests::Plain>(root));
  // The first call takes the add path, as the line above proved the component absent. The second
  // takes the get path and must return the same pointer.
  auto* p = GameObjectExtensions::GetOrAddComponent<Tests::Plain>(root);
  EXPECT_EQ(GameObjectExtensions::GetOrAddComponent<Tests::Plain>(root), p);
  EXPECT_TRUE(ComponentExtensions::HasComponent<Tests::Plain>(root->transform()));
  // The overload taking a registered name must find the component that the template overload
  // added, not add a second one.
  EXPECT_EQ(GameObjectExtensions::GetOrAddComponent(root, "Tests.ExtPlain"), p);
  engine::Component* added = ComponentExtensions::GetOrAddComponent(kid->transform(), "Tests.ExtPlain");
  EXPECT_NE(added, nullptr);
  EXPECT_TRUE(GameObjectExtensions::HasComponent(kid, "Tests.ExtPlain"));
  EXPECT_FALSE(GameObjectExtensions::HasComponent(grandkid, engine::TypeRegistry::Get().Of<Tests::Plain>()));

  GameObjectExtensions::SetLayerRecursively(root, 5);
  EXPECT_EQ(grandkid->layer(), 5);
  // A null object has to be accepted without a crash and must change no layer checked below.
  Pellux::GameObjectExtensions::SetLayerRecursively(nullptr, 3);
  // Recursion only goes down from kid: the grandchild follows to 4 while the root stays at 5.
  Pellux::GameObjectExtensions::SetLayerRecursively(kid, 4);
  EXPECT_EQ(root->layer(), 5);
  EXPECT_EQ(kid->layer(), 4);
  EXPECT_EQ(grandkid->layer(), 4);

  TransformExtensions::SetLocalScale(kid->transform(), 2, 2, 2);
  // The position is in world space. Under a parent at the origin scaled by 2, world (1, 2, 3)
  // becomes local (0.5, 1, 1.5).
  TransformExtensions::SetPosition(grandkid->transform(), 1, 2, 3);
  EXPECT_TRUE(engine::math::Approximately(grandkid->transform()->position(), {1, 2, 3}));
  EXPECT_TRUE(engine::math::Approximately(grandkid->transform()->localPosition(), {0.5f, 1, 1.5f}));
}

TEST(ColorExtensionsTest, ClampLuminanceLerpAlpha) {
  // NaN needs its own rule because comparisons with it are false, so a plain range test would let
  // it through; here it becomes 0. The infinities go to the nearest bound.
  engine::Color c = ColorExtensions::Clamp({NAN, -INFINITY, INFINITY, 1.5f});
  EXPECT_EQ(c, engine::Color(0, 0, 1, 1));
  EXPECT_EQ(ColorExtensions::Clamp({-0.2f, 0.4f, 2, 0}), engine::Color(0, 0.4f, 1, 0));
  // Alpha plays no part: white with alpha 0 still has luminance 1.
  EXPECT_FLOAT_EQ(ColorExtensions::Luminance({1, 1, 1, 0}), 1.0f);
  EXPECT_FLOAT_EQ(ColorExtensions::Luminance({0, 1, 0, 1}), 0.59f);
  engine::Color a(0, 0, 0, 0.25f), b(1, 1, 1, 1);
  // Alpha is taken from the first colour, 0.25, and is not blended. The factor is limited to 1, so
  // 7 gives the second colour's RGB.
  EXPECT_EQ(ColorExtensions::LerpRGB(a, b, 0.5f), engine::Color(0.5f, 0.5f, 0.5f, 0.25f));
  EXPECT_EQ(ColorExtensions::LerpRGB(a, b, 7), engine::Color(1, 1, 1, 0.25f));
  std::vector<engine::Color> colors{a, b};
  // Comparing addresses shows that the list overload edits its argument and returns it, not a
  // copy.
  EXPECT_EQ(&ColorExtensions::SetAlpha(colors, 0.5f), &colors);
  EXPECT_EQ(colors[1].a, 0.5f);
  EXPECT_EQ(ColorExtensions::SetAlpha(b, 0).a, 0);
}

TEST(ParseExtensionsTest, VectorTexts) {
  EXPECT_EQ(Vector3Extensions::Parse("(1.5, 2, -3)"), engine::Vector3(1.5f, 2, -3));
  EXPECT_EQ(Vector2Extensions::Parse("(1,2,3)"), engine::Vector2(1, 2)) << "extra parts are ignored";
  EXPECT_EQ(Vector4Extensions::Parse("[ 1 , 2 , 3 , 4 ]"), engine::Vector4(1, 2, 3, 4));
  engine::Quaternion q = QuaternionExtensions::Parse("(0.1, 0.2, 0.3, 0.9)");
  EXPECT_FLOAT_EQ(q.x, 0.1f);
  EXPECT_FLOAT_EQ(q.w, 0.9f);
  // The texts cover too few parts, a part that is no number, an empty part and missing content.
  // The last has three comma-separated parts and fails only because "1 2" is not one number.
  for (const char* bad : {"(1, 2)", "(1, x, 3)", "(1,,3)", "", "(", "(1 2, 3, 4)"})
    EXPECT_THROW(Vector3Extensions::Parse(bad), std::invalid_argument) << bad;
}

TEST(CollectionExtensionsTest, ShuffleRemoveDuplicateCast) {
  std::vector<int> v(20);
  for (int i = 0; i < 20; ++i) v[i] = i;
  engine::Random::InitState(3);
  std::vector<int> a = v;
  ArrayExtensions::Shuffle(a);
  // Seeding again with the same value replays the same draws, so both shuffles must use them in
  // the same way to agree.
  engine::Random::InitState(3);
  std::vector<int> b = v;
  ListExtensions::Shuffle(b);
  EXPECT_EQ(a, b) << "the engine's seeded random drives it";
  // Equal results alone would also come from shuffles that do nothing. This rules that out, and
  // the 20 distinct values below show that none was doubled.
  EXPECT_NE(a, v);
  EXPECT_EQ(std::set<int>(a.begin(), a.end()).size(), 20u);

  std::vector<int> dup{3, 1, 3, 2, 1};
  // The first occurrence stays in place: 3, 1, 3, 2, 1 becomes 3, 1, 2. The array form returns the
  // result, while the list form changes dup itself.
  EXPECT_EQ(ArrayExtensions::RemoveDuplicate(dup), (std::vector<int>{3, 1, 2}));
  ListExtensions::RemoveDuplicate(dup);
  EXPECT_EQ(dup, (std::vector<int>{3, 1, 2}));
  int x = 1;
  std::vector<int*> withNull{&x, nullptr};
  EXPECT_THROW(ArrayExtensions::RemoveDuplicate(withNull), std::invalid_argument);

  Tests::Derived d;
  Tests::Plain p;
  std::vector<engine::ScriptBehaviour*> mixed{&d, &p, nullptr};
  // The result keeps the input's length and positions. An element that is not a Tests::Base, or is
  // already null, gives a null entry.
  auto cast = ArrayExtensions::Cast<Tests::Base>(mixed);
  EXPECT_EQ(cast, (std::vector<Tests::Base*>{&d, nullptr, nullptr}));
}

TEST(RandomTest, RangesStayInBounds) {
  engine::Random::InitState(11);
  std::set<int> seen;
  for (int i = 0; i < 1000; ++i) {
    // The integer range excludes its upper bound, so the possible values are -2 to 2, the five
    // counted below. The float range may reach its upper bound.
    int r = engine::Random::Range(-2, 3);
    ASSERT_GE(r, -2);
    ASSERT_LT(r, 3);
    seen.insert(r);
    float f = engine::Random::Range(1.0f, 2.0f);
    ASSERT_GE(f, 1.0f);
    ASSERT_LE(f, 2.0f);
  }
  EXPECT_EQ(seen.size(), 5u);
  // An empty integer range gives its lower bound.
  EXPECT_EQ(engine::Random::Range(4, 4), 4);
}

TEST(TypeExtensionsTest, FieldsOfTheTypeThenItsBases) {
  auto names = [](const engine::TypeInfo* t) {
    std::vector<std::string> out;
    for (auto* f : TypeExtensions::GetFieldInfosIncludingBaseClasses(t)) out.push_back(f->name);
    return out;
  };
  auto& reg = engine::TypeRegistry::Get();
  // The type's own fields come before those of its base, hence b and then a.
  EXPECT_EQ(names(reg.Of<Tests::Derived>()), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(names(reg.Of<Tests::Base>()), (std::vector<std::string>{"a"}));
  EXPECT_TRUE(names(nullptr).empty());
}

TEST(EndianTest, ReversesBytes) {
  // The bytes within each input differ from one another, so a wrongly placed byte would show.
  EXPECT_EQ(Endian::ReverseBytes(uint16_t{0x1234}), 0x3412);
  EXPECT_EQ(Endian::ReverseBytes(uint32_t{0x12345678}), 0x78563412u);
  EXPECT_EQ(Endian::ReverseBytes(uint64_t{0x0102030405060708ull}), 0x0807060504030201ull);
}

TEST(LayerMaskTest, NamesMasksAndContains) {
  EXPECT_TRUE(Pellux::LayerMaskExtension::Contains(1 << 8, 8));
  EXPECT_FALSE(Pellux::LayerMaskExtension::Contains(1 << 8, 9));
  EXPECT_TRUE(Pellux::LayerMaskExtension::Contains(1 << 8, 40)) << "layer mod 32";
  // Layer -1 wraps to 31, the only bit set in INT_MIN. Wrapping matters because C++ leaves a shift
  // by a negative count undefined.
  EXPECT_TRUE(Pellux::LayerMaskExtension::Contains(engine::LayerMask{INT_MIN}, -1));
  EXPECT_EQ(engine::LayerMask::NameToLayer("Ignore Raycast"), 2);
  EXPECT_EQ(engine::LayerMask::NameToLayer(""), -1);
  EXPECT_EQ(engine::LayerMask::LayerToName(5), "UI");
  EXPECT_EQ(engine::LayerMask::LayerToName(40), "");
  // Layers 0 and 4 have names and give 1 + 16. Layer 12 has none yet, so this check must come
  // before SetLayerName.
  EXPECT_EQ(Pellux::LayerMaskExtension::GetMask(std::vector<int>{0, 3, 4, 12}), 1 | 16) << "unnamed layers add nothing";
  ASSERT_TRUE(engine::LayerMask::SetLayerName(12, "Actor"));
  EXPECT_FALSE(engine::LayerMask::SetLayerName(1, "Mine"));
  EXPECT_EQ(Pellux::LayerMaskExtension::GetMask(std::vector<int>{12}), 1 << 12);
  EXPECT_EQ(engine::LayerMask::GetMask({"Actor", "Water", "nope"}), (1 << 12) | (1 << 4));
  // Names are set through static calls and outlive the test, so the slot is emptied again for
  // later tests.
  engine::LayerMask::SetLayerName(12, "");
}

TEST_F(ExtensionsTest, SaveRenderTextureAsPNG) {
  auto* cam = engine::GameObject::Create("cam")->AddComponent<engine::Camera>();
  std::string file = *dir_ / "shot.png";
  // The camera has no target texture yet, so there is nothing to save and the call returns false.
  EXPECT_FALSE(CameraExtensions::SaveRenderTextureAsPNG(cam, file));

  auto rt = std::make_unique<engine::RenderTexture>(3, 2);
  rt->pixels()[0] = {255, 0, 0, 255};      // bottom left
  // Pixels are stored row by row from the bottom: row 1 of a texture 3 wide starts at 3, and
  // column 2 makes index 5.
  rt->pixels()[3 + 2] = {0, 0, 255, 128};  // top right
  cam->targetTexture = rt.get();
  ASSERT_TRUE(CameraExtensions::SaveRenderTextureAsPNG(cam, file));
  EXPECT_EQ(engine::RenderTexture::active(), nullptr);
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels fixes the layout at four bytes per pixel, which the index sums below
  // depend on.
  unsigned char* px = stbi_load(file.c_str(), &w, &h, &n, 4);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  // The file runs top row first.
  EXPECT_EQ(px[(0 * 3 + 2) * 4 + 2], 255);
  EXPECT_EQ(px[(0 * 3 + 2) * 4 + 3], 128);
  // Index (1 * 3 + 0) * 4 = 12 is the red byte of the second file row, where the texture's bottom
  // row ends up.
  EXPECT_EQ(px[(1 * 3 + 0) * 4 + 0], 255);
  stbi_image_free(px);

  EXPECT_FALSE(CameraExtensions::SaveRenderTextureAsPNG(cam, *dir_ / "no/such/folder/shot.png"));
  EXPECT_TRUE(log_->Contains("could not write the file"));
}

}  // namespace
