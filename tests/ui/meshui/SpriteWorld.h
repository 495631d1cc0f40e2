#pragma once
// A small mesh-UI world for sprite tests: a camera at (0, 0, -10) looking at a root object at the origin,
// and an atlas made in code whose 200 x 100 texture holds the sprites "frame" (40 x 30 at (20, 10), borders
// left 10, right 4, top 6, bottom 2) and "pair" (30 x 20 at (100, 40)).
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/uikit/UIAtlas.h"
#include "support/EngineFixture.h"
#include "ui/meshui/MeshUI.h"
#include "ui/meshui/MeshUIObject.h"
#include "ui/meshui/MeshUISprite.h"

namespace kestra_test {

// An atlas and the texture it draws from (the atlas does not own it).
struct OwnedAtlas {
  std::unique_ptr<engine::Texture2D> texture;
  std::unique_ptr<uikit::UIAtlas> atlas;
  uikit::UIAtlas* operator->() const { return atlas.get(); }
  uikit::UIAtlas* get() const { return atlas.get(); }
};

inline OwnedAtlas MakeSpriteAtlas(const std::string& name, int width = 200, int height = 100) {
  OwnedAtlas owned{std::make_unique<engine::Texture2D>(width, height), std::make_unique<uikit::UIAtlas>()};
  uikit::UIAtlas* atlas = owned.atlas.get();
  atlas->set_name(name);
  atlas->set_texture(owned.texture.get());
  uikit::UISpriteData frame;
  frame.name = "frame";
  frame.x = 20, frame.y = 10, frame.width = 40, frame.height = 30;
  frame.borderLeft = 10, frame.borderRight = 4, frame.borderTop = 6, frame.borderBottom = 2;
  atlas->AddSprite(frame);
  uikit::UISpriteData pair;
  pair.name = "pair";
  pair.x = 100, pair.y = 40, pair.width = 30, pair.height = 20;
  atlas->AddSprite(pair);
  return owned;
}

// The world itself, built once the engine of the fixture runs.
struct SpriteScene {
  void Build() {
    engine::Screen::Configure(1280, 720, 160);
    engine::GameObject* cam = engine::GameObject::Create("cam");
    cam->set_tag("MainCamera");
    cam->transform()->set_position({0, 0, -10});
    camera = cam->AddComponent<engine::Camera>();
    Pellux::MeshUI::SetUICamera(camera);
    root = engine::GameObject::Create("root")->AddComponent<Pellux::MeshUIObject>();
    atlas = MakeSpriteAtlas("icons");
  }
  // A sprite below the root, with the sprite name and the atlas set through the properties.
  Pellux::MeshUISprite* AddSprite(const std::string& spriteName, uikit::UIAtlas* with = nullptr,
                                  const std::string& objectName = "sprite") {
    engine::GameObject* go = engine::GameObject::Create(objectName);
    go->transform()->SetParent(root->transform(), false);
    auto* s = go->AddComponent<Pellux::MeshUISprite>();
    s->SetSpriteName(spriteName);
    s->SetAtlas(with ? with : atlas.get());
    return s;
  }

  engine::Camera* camera = nullptr;
  Pellux::MeshUIObject* root = nullptr;
  OwnedAtlas atlas;
};

// A fixture (EngineTest or one built on it) with the sprite world.
template <class Base>
class SpriteWorldOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    scene_.Build();
    camera_ = scene_.camera;
    root_ = scene_.root;
  }
  void TearDown() override {
    scene_.atlas = {};
    Base::TearDown();
  }
  Pellux::MeshUISprite* AddSprite(const std::string& spriteName, uikit::UIAtlas* with = nullptr,
                                  const std::string& objectName = "sprite") {
    return scene_.AddSprite(spriteName, with, objectName);
  }
  uikit::UIAtlas* atlas() const { return scene_.atlas.get(); }

  SpriteScene scene_;
  engine::Camera* camera_ = nullptr;
  Pellux::MeshUIObject* root_ = nullptr;
};
using SpriteWorld = SpriteWorldOn<EngineTest>;

}  // namespace kestra_test
