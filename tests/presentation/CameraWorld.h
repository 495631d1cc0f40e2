#pragma once
// The camera set-up of a scene for the camera tests: a 1280x720 screen; a main camera with a brain (cuts
// unless a test sets a blend) showing the free-look camera; a role at (0, 0, 15); a free-look camera "FreeLookCamera" whose middle orbit
// puts it at (0, 0, -10) behind the role, and a fixed camera "FixedCamera" at (0, 0, -10), both looking
// along +z with noise components; a wall on the scene collider layer whose face is the plane z = 5, so that
// the screen's centre touches (0, 0, 5); the scene data holder; and the manager with both cameras in its
// group. The scripts' three touch callbacks record "kind frame x y z" lines in `events`.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/uikit/UICamera.h"
#include "engine/uikit/UIWidget.h"
#include "engine/vcam/VirtualCamera.h"
#include "presentation/CameraManager.h"
#include "support/LuaFixture.h"
#include "world/SceneDataHolder.h"

namespace camera_test {

struct Finger {
  int frame;  // counted from the start of Play, 1 = the first frame played
  int id;
  engine::TouchPhase phase;
  float x, y;
};

class CameraWorld : public kestra_test::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    clock().set_step(1.0 / 16);
    engine::Screen::Configure(1280, 720, 160);
    engine::Input::Reset();
    uikit::UICamera::Reset();

    auto* cam = engine::GameObject::Create("Main Camera");
    cam->set_tag("MainCamera");
    cam->AddComponent<engine::Camera>();
    brain_ = cam->AddComponent<engine::VirtualCameraBrain>();
    brain_->m_DefaultBlend = 0;
    role_ = engine::GameObject::Create("Role");
    role_->transform()->set_position({0, 0, 15});

    free_ = engine::GameObject::Create("FreeLookCamera")->AddComponent<engine::FreeLook>();
    free_->m_Orbits[0] = {6, 25};
    free_->m_Orbits[1] = {0, 25};
    free_->m_Orbits[2] = {-2, 20};
    for (int i = 0; i < 3; ++i) free_->GetRig(i)->AddNoise();
    fixed_ = engine::GameObject::Create("FixedCamera")->AddComponent<engine::VirtualCamera>();
    fixed_->body()->m_FollowOffset = {0, 0, -25};
    fixed_->AddNoise();
    free_->m_Priority = 10;
    fixed_->m_Priority = 9;

    auto* wall = engine::GameObject::Create("Wall");
    wall->set_layer(13);
    auto* box = wall->AddComponent<engine::BoxCollider>();
    box->set_size({100, 10, 1});
    box->set_center({0, 0, 5.5f});
    engine::GameObject::Create("SceneData")->AddComponent<Velk::SceneDataHolder>();

    auto* mgrObj = engine::GameObject::Create("CameraManager");
    manager_ = mgrObj->AddComponent<CameraManager>();
    manager_->m_CameraGroup["FreeLookCamera"] = engine::Ref<engine::VirtualCameraBase>(free_);
    manager_->m_CameraGroup["FixedCamera"] = engine::Ref<engine::VirtualCameraBase>(fixed_);
    manager_->camera3DParam.rotation_X = 0.5f;
    manager_->camera3DParam.rotation_Y = 0.25f;
    manager_->camera3DParam.scroll_speed = 0.1f;
    profile_ = std::make_unique<engine::NoiseProfile>();
    profile_->position[0].push_back({1, 1, 0});
    manager_->m_NoiseProfile = engine::Ref<engine::NoiseProfile>(profile_.get());

    Run(R"(
      events, kinds, touchBase = {}, {}, 0
      local function record(kind)
        return function(p)
          local frame = Time.frameCount - touchBase
          events[#events + 1] = string.format("%s %d %.1f %.1f %.1f", kind, frame, p.x, p.y, p.z)
          kinds[#kinds + 1] = kind .. " " .. frame
        end
      end
      CameraManagerToLua.RegisterSceneTouchEvent(record("up"), record("down"), record("move"))
    )");
    Frames(1);  // the brain shows the free-look camera
    manager_->SetCameraFollow(role_, role_);
  }
  void TearDown() override {
    Run("CameraManagerToLua.RegisterSceneTouchEvent(nil, nil, nil)");
    engine::Input::Reset();
    uikit::UICamera::Reset();
    engine::VirtualCameraInput::SetInputAxisHook(nullptr);
    LuaTest::TearDown();
  }

  // Switches the mode and lets the brain show the camera.
  void Mode(const std::string& type) {
    manager_->SetCameraMode(type);
    Frames(1);
  }

  // Plays the fingers over frames frames (each finger is fed in the frames it lists); returns the scripts'
  // events ("kind frame x y z", or "kind frame" with kindsOnly), one a line, with frames counted from the
  // start of the play.
  std::string Play(const std::vector<Finger>& fingers, int frames, const std::function<void(int)>& afterFrame = {},
                   bool kindsOnly = false) {
    Run("events, kinds, touchBase = {}, {}, Time.frameCount");
    for (int f = 1; f <= frames; ++f) {
      for (const Finger& t : fingers)
        if (t.frame == f) engine::Input::FeedTouch({t.id, {t.x, t.y}, {0, 0}, t.phase, 1});
      Frames(1);
      if (afterFrame) afterFrame(f);
    }
    Run(std::string("eventText = table.concat(") + (kindsOnly ? "kinds" : "events") + ", '\\n')");
    lua_State* L = state_->L();
    lua_getglobal(L, "eventText");
    std::string out = lua_tostring(L, -1);
    lua_pop(L, 1);
    return out;
  }

  // A finger held from frame `from` to frame `to` (ended there), moving by step pixels a frame.
  static void Hold(std::vector<Finger>& out, int id, int from, int to, float x, float y, float dx = 0, float dy = 0) {
    for (int f = from; f <= to; ++f) {
      const engine::TouchPhase ph = f == from ? engine::TouchPhase::Began
                                    : f == to ? engine::TouchPhase::Ended
                                              : engine::TouchPhase::Moved;
      out.push_back({f, id, ph, x + dx * (f - from), y + dy * (f - from)});
    }
  }

  engine::VirtualCameraBrain* brain_ = nullptr;
  engine::GameObject* role_ = nullptr;
  engine::FreeLook* free_ = nullptr;
  engine::VirtualCamera* fixed_ = nullptr;
  CameraManager* manager_ = nullptr;
  std::unique_ptr<engine::NoiseProfile> profile_;
};

}  // namespace camera_test
