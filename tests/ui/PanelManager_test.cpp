/*
 * Checks the panel manager's screen scale, its lookup of the UI camera and root, the prefilling of
 * fonts and its life as a singleton, first from C++ and then from Lua. The C++ fixture can build a
 * camera under a root, and each test decides whether the manager is told of it. Frames(1) lets the
 * manager's start run, so whatever the start should see has to be set before it. The scale is read
 * through a static call, which answers 1 while no manager is registered.
 */
#include "ui/PanelManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/LuaFixture.h"

namespace {

// A dynamic font of DejaVu Sans, installed by scripts/install-deps (fonts-dejavu-core).
std::unique_ptr<engine::Font> DejaVuSans() {
  auto font = std::make_unique<engine::Font>();
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  // EXPECT_TRUE records a failed load and goes on, so callers still get a font object and not
  // null.
  EXPECT_TRUE(font->LoadFromMemory({std::istreambuf_iterator<char>(in), {}}));
  return font;
}

using Velk::PanelManager;

// The screen UI as a scene holds it: "UI Root" with its "Camera" below, and the panel manager on an object
// of its own.
class PanelManagerTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Debug::SetConsoleOutput(false);
  }
  void TearDown() override {
    // As a member, fonts_ would otherwise live until the fixture's destructor, after the engine's
    // teardown.
    fonts_.clear();
    EngineTest::TearDown();
  }
  engine::Camera* MakeUi() {
    uiRoot_ = engine::GameObject::Create("UI Root");
    uiRoot_->transform()->set_localScale({0.0025f, 0.0025f, 0.0025f});
    camObject_ = engine::GameObject::Create("Camera");
    camObject_->transform()->SetParent(uiRoot_->transform(), false);
    return camObject_->AddComponent<engine::Camera>();
  }
  PanelManager* MakeManager(const char* name = "PanelManager") {
    return engine::GameObject::Create(name)->AddComponent<PanelManager>();
  }
  engine::Font* MakeFont(bool dynamic) {
    fonts_.push_back(DejaVuSans());
    fonts_.back()->dynamic = dynamic;
    return fonts_.back().get();
  }

  engine::GameObject* uiRoot_ = nullptr;
  engine::GameObject* camObject_ = nullptr;
  std::vector<std::unique_ptr<engine::Font>> fonts_;
};

TEST_F(PanelManagerTest, ScreenScaleGoesIntoTheUiCamera) {
  EXPECT_EQ(PanelManager::GetScreenScale(), 1.0f) << "no panel manager yet";
  engine::Camera* cam = MakeUi();
  PanelManager* pm = MakeManager();
  ASSERT_EQ(PanelManager::Singleton(), pm);
  EXPECT_EQ(PanelManager::GetScreenScale(), 1.0f);
  pm->SetScreenScale(0.8f);
  EXPECT_FLOAT_EQ(PanelManager::GetScreenScale(), 0.8f);
  // The scale is stored even with no camera to take it; the camera still has the size it was
  // created with.
  EXPECT_FLOAT_EQ(cam->orthographicSize, 5.0f) << "no UI camera set on the manager";
  pm->uiCamera = cam;
  // The refresh carries the scale stored earlier, 0.8, into the camera assigned since. With the
  // camera in place SetScreenScale updates it without a further refresh, as 1.25 shows.
  pm->RefreshUiCameraScale();
  EXPECT_FLOAT_EQ(cam->orthographicSize, 0.8f);
  pm->SetScreenScale(1.25f);
  EXPECT_FLOAT_EQ(cam->orthographicSize, 1.25f);
}

TEST_F(PanelManagerTest, ParentIsTheUiCameraAndRootItsParent) {
  engine::Camera* cam = MakeUi();
  PanelManager* pm = MakeManager();
  pm->uiCamera = cam;
  EXPECT_EQ(pm->Parent(), camObject_->transform());
  EXPECT_EQ(pm->parent.Get(), camObject_->transform()) << "cached";
  EXPECT_EQ(pm->ParentHandle(), camObject_);
  EXPECT_EQ(pm->parentHandle.Get(), camObject_);
  EXPECT_EQ(pm->Root(), uiRoot_->transform());
  EXPECT_FLOAT_EQ(pm->RootScale(), 0.0025f);
  EXPECT_EQ(log_->entries().size(), 0u);
}

// Without a UI camera the active object tagged "GuiCamera" serves, found once and then kept; nothing found
// is nothing, silently, and a later call searches again.
TEST_F(PanelManagerTest, WithoutAUiCameraTheTaggedObjectServes) {
  MakeUi();
  PanelManager* pm = MakeManager();
  // MakeUi's camera is in the scene but neither assigned nor tagged, so nothing leads to it.
  EXPECT_EQ(pm->Parent(), nullptr);
  EXPECT_EQ(pm->Root(), nullptr);
  EXPECT_EQ(pm->ParentHandle(), nullptr);
  EXPECT_FLOAT_EQ(pm->RootScale(), 1.0f) << "no root reads as an unscaled one";
  camObject_->set_tag("GuiCamera");
  camObject_->SetActive(false);
  EXPECT_EQ(pm->Parent(), nullptr) << "an inactive object is not found";
  camObject_->SetActive(true);
  EXPECT_EQ(pm->Parent(), camObject_->transform());
  EXPECT_EQ(pm->Root(), uiRoot_->transform());
  // Kept: another tagged object, or the tag taken away, changes nothing.
  camObject_->set_tag("Untagged");
  engine::GameObject* other = engine::GameObject::Create("OtherCamera");
  other->set_tag("GuiCamera");
  EXPECT_EQ(pm->Parent(), camObject_->transform());
  // Once the kept object is gone the search runs again.
  engine::Object::DestroyImmediate(camObject_);
  EXPECT_EQ(pm->Parent(), other->transform());
  // Root goes by the newly found parent and does not fall back to the first camera's root, which
  // still exists.
  EXPECT_EQ(pm->Root(), nullptr) << "the other camera hangs below nothing";
  EXPECT_EQ(log_->entries().size(), 0u);
}

TEST_F(PanelManagerTest, FontsArePrefilledAtStartAndThenDropped) {
  PanelManager* pm = MakeManager();
  engine::Font* a = MakeFont(true);
  engine::Font* b = MakeFont(true);
  a->fontSize = 20;
  pm->cacheChsfonts = {a, b};
  // The literal is split because a hex escape takes in every hex digit after it, and a and b are
  // hex digits. Its six bytes of UTF-8 are four characters, which is the count expected below.
  pm->fontCacheChs = "\xC3\xA9\xC3\x9F" "ab";  // éßab
  // The first frame runs the manager's start, which prefills the fonts and empties the list.
  Frames(1);
  EXPECT_TRUE(pm->cacheChsfonts.empty());
  for (engine::Font* f : {a, b}) {
    EXPECT_EQ(f->characterCount(), 4u);
    EXPECT_TRUE(f->HasCharacter(U'\u00E9')) << "at the font's default size and style";
    EXPECT_TRUE(f->HasCharacter(U'b'));
    // Characters are held per size and style: the plain b is present, while a bold one was not
    // requested.
    EXPECT_FALSE(f->HasCharacter(U'b', 0, engine::FontStyle::Bold));
  }
  EXPECT_TRUE(a->HasCharacter(U'a', 20));
  // Empty characters prefill nothing.
  engine::Font* c = MakeFont(true);
  pm->fontCacheChs.clear();
  pm->CacheFontCharacters(c);
  EXPECT_EQ(c->characterCount(), 0u);
  pm->CacheFontCharacters(nullptr);
}

TEST_F(PanelManagerTest, NoFontArrayPrefillsNothing) {
  PanelManager* pm = MakeManager();
  pm->fontCacheChs = "abc";
  Frames(1);
  EXPECT_TRUE(pm->cacheChsfonts.empty());
  EXPECT_EQ(log_->ErrorCount(), 0);
}

TEST_F(PanelManagerTest, CacheFromLabel) {
  auto* labelObject = engine::GameObject::Create("Label");
  auto* label = labelObject->AddComponent<uikit::UILabel>();
  engine::Font* font = MakeFont(true);
  label->trueTypeFont = font;
  // The helper takes its characters from the registered manager, so the same call does nothing
  // here and adds three characters once a manager exists.
  Velk::PanelManagerFunction::CacheFontCharactersFromLabel(label);
  EXPECT_EQ(font->characterCount(), 0u) << "no panel manager";
  PanelManager* pm = MakeManager();
  pm->fontCacheChs = "xyz";
  Velk::PanelManagerFunction::CacheFontCharactersFromLabel(label);
  EXPECT_EQ(font->characterCount(), 3u);
  // Loaded from the same file and given the same characters, but a font that is not dynamic is
  // left as it is.
  engine::Font* fixed = MakeFont(false);
  label->trueTypeFont = fixed;
  Velk::PanelManagerFunction::CacheFontCharactersFromLabel(label);
  EXPECT_EQ(fixed->characterCount(), 0u);
  label->trueTypeFont = nullptr;
  Velk::PanelManagerFunction::CacheFontCharactersFromLabel(label);
  Velk::PanelManagerFunction::CacheFontCharactersFromLabel(nullptr);
}

// A second manager is reported and not registered; destroying the first clears what it held and the
// singleton.
TEST_F(PanelManagerTest, OneSingletonAndItsEnd) {
  engine::Camera* cam = MakeUi();
  PanelManager* pm = MakeManager();
  pm->uiCamera = cam;
  pm->SetScreenScale(0.5f);
  ASSERT_NE(pm->Parent(), nullptr);
  PanelManager* second = MakeManager("Second");
  EXPECT_TRUE(log_->Contains("GameSingleton has init twice!!!type name=PanelManager"));
  EXPECT_EQ(PanelManager::Singleton(), pm);
  pm->cacheChsfonts = {MakeFont(true)};  // not yet taken by Start
  // OnDestroy is called directly, so the object stays alive and its emptied fields can still be
  // read.
  pm->OnDestroy();
  EXPECT_FALSE(pm->uiCamera);
  EXPECT_FALSE(pm->parent);
  EXPECT_TRUE(pm->cacheChsfonts.empty()) << "the fonts it held are let go";
  // The second manager is still in the scene, but it does not move up into the empty place.
  EXPECT_EQ(PanelManager::Singleton(), nullptr);
  EXPECT_EQ(PanelManager::GetScreenScale(), 1.0f);
  engine::Object::DestroyImmediate(second->gameObject());
  EXPECT_FALSE(PanelManager::IsExisted());
}

// The scripts reach every member through the helper's lookup.
class PanelManagerScriptTest : public kestra_test::LuaTest {};

TEST_F(PanelManagerScriptTest, MembersFromScripts) {
  auto* root = engine::GameObject::Create("UI Root");
  auto* camObject = engine::GameObject::Create("Camera");
  camObject->transform()->SetParent(root->transform(), false);
  auto* cam = camObject->AddComponent<engine::Camera>();
  auto* pm = engine::GameObject::Create("PanelManager")->AddComponent<PanelManager>();
  pm->uiCamera = cam;
  auto* label = engine::GameObject::Create("Label")->AddComponent<uikit::UILabel>();
  auto font = DejaVuSans();
  label->trueTypeFont = font.get();
  engine::LuaValue<uikit::UILabel*>::Push(state_->L(), label);
  lua_setglobal(state_->L(), "label");
  // The root is left unscaled here, hence a RootScale of 1 and not the 0.0025 of the C++ fixture.
  // The font list stays empty, so the two characters counted afterwards come from the label call.
  Run(R"(
    local pm = Velk.LuaHelper.GetPanelManager()
    assert(pm == Velk.PanelManager.Singleton() and Velk.PanelManager.IsExisted())
    assert(pm.Root.gameObject.name == "UI Root")
    assert(pm.Parent.gameObject.name == "Camera" and pm.ParentHandle.name == "Camera")
    assert(pm.RootScale == 1)
    pm:SetScreenScale(0.5)
    assert(Velk.PanelManager.GetScreenScale() == 0.5 and pm.s_ScreenScale == 0.5)
    assert(pm.uiCamera.orthographicSize == 0.5)
    pm.fontCacheChs = "ab"
    Velk.PanelManagerFunction.CacheFontCharactersFromLabel(label)
    assert(#pm.cacheChsfonts == 0)
  )");
  EXPECT_EQ(font->characterCount(), 2u);
  // The font dies at the end of this body, while the label's object is left to the fixture's
  // teardown, so the label has to let go of the font first.
  label->trueTypeFont = nullptr;
}

}  // namespace
