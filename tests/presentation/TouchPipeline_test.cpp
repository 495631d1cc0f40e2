/*
 * Plays scripted fingers frame by frame through the touch manager and checks where each one ends
 * up: reported to the scripts as down, move and up, turned into the free-look camera's axes, or
 * kept by the UI. The camera mode decides the routing, so a mode is chosen before fingers are
 * played. Play returns the reported events as text and can call back once a frame to sample the
 * camera. Once the fingers are up, the manager's tables and the handlers' live lists must be
 * empty, while the used records and handlers wait in static pools.
 */
#include <gtest/gtest.h>

#include "CameraWorld.h"
#include "world/SceneTouchDelegate.h"

namespace {

using camera_test::CameraWorld;
using camera_test::Finger;
using engine::TouchPhase;

class TouchPipelineTest : public CameraWorld {
 protected:
  // A widget of 200 × 200 screen pixels about (100, 100) (no UI camera: positions are pixels).
  void Widget() {
    // It covers 0 to 200 on both axes, so a finger at (100, 100) starts on it and one at the
    // screen centre (640, 360) does not.
    auto* go = engine::GameObject::Create("Button");
    go->transform()->set_position({100, 100, 0});
    auto* w = go->AddComponent<uikit::UITexture>();
    w->width = w->height = 200;
  }
  // Checks the manager's tables and the live lists of both handler kinds. The cases share one
  // manager, so a finger left in one of these would leak into the next case.
  void ExpectNoFingers() {
    EXPECT_TRUE(manager_->mTouchIDs.empty());
    EXPECT_TRUE(manager_->activeTouches.empty());
    EXPECT_TRUE(manager_->eventDic.empty());
    EXPECT_TRUE(TouchSceneCamera::LiveList().empty());
    EXPECT_TRUE(TouchVirtualCamera::LiveList().empty());
  }
};

// Who gets each finger, by mode: the screen centre touches the wall at (0, 0, 5).
TEST_F(TouchPipelineTest, EachFingerIsRoutedOnceWhenItGoesDown) {
  struct Case {
    const char* what;
    const char* mode;
    std::vector<Finger> fingers;
    int frames;
    // Leaves the hit points out of the event text. It is set for the drag, whose hit points shift
    // with the finger and the turning camera, and the loop below also uses it to expect a changed
    // heading.
    bool kindsOnly;
    // One line for each event: its kind, the frame of the play in which it came, and the point
    // touched in the scene.
    std::string events;
  };
  std::vector<Case> cases;
  {
    Case c{"a finger that starts on the UI is never seen, even moved onto the scene", "FixedCamera", {}, 8, false, ""};
    // Steps of (108, 52) lead from the widget to the screen centre: after five of them the finger
    // is at 100 + 540 = 640 and 100 + 260 = 360, over the wall. It still belongs to the UI,
    // because the owner is settled when the finger goes down.
    Hold(c.fingers, 1, 1, 6, 100, 100, 108, 52);
    cases.push_back(c);
    Case d = c;
    d.what = "nor in the free-look mode, where it does not turn the camera";
    d.mode = "FreeLookCamera";
    cases.push_back(d);
  }
  {
    Case c{"a free-look tap reaches the scripts as touch down and touch up", "FreeLookCamera", {}, 6, false,
           "down 1 0.0 0.0 5.0\nup 4 0.0 0.0 5.0"};
    Hold(c.fingers, 1, 1, 4, 640, 360);
    cases.push_back(c);
  }
  {
    Case c{"a free-look drag gives down and a move every eighth frame, and no up", "FreeLookCamera", {}, 24, true,
           "down 1\nmove 9\nmove 17"};
    // Moves come at frames 1 + 8 = 9 and 1 + 16 = 17. The next would be due at 25, but the finger
    // is lifted at 20. Having turned the camera, it counts as a drag and its release is not
    // reported.
    Hold(c.fingers, 1, 1, 20, 640, 360, 3, 0);
    cases.push_back(c);
  }
  {
    Case c{"in the fixed mode, two fingers lifted one after the other give one up, the last one's", "FixedCamera", {},
           8, false, "down 1 0.0 0.0 5.0\ndown 2 0.0 0.0 5.0\nup 6 0.0 0.0 5.0"};
    Hold(c.fingers, 1, 1, 4, 640, 360);
    // The second finger outlasts the first by two frames. The release at frame 4 is silent because
    // a finger is still down, and the one at frame 6 gives the up.
    Hold(c.fingers, 2, 2, 6, 640, 360);
    cases.push_back(c);
  }
  {
    Case c{"a touch that hits nothing is reported to nobody", "FixedCamera", {}, 5, false, ""};
    Hold(c.fingers, 1, 1, 3, 640, 719);  // above the wall's top edge
    cases.push_back(c);
  }
  Widget();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mode(c.mode);
    // Read after the mode is set and before the fingers are played, so that only the fingers can
    // account for a difference.
    const float heading = free_->m_XAxis.Value;
    EXPECT_EQ(Play(c.fingers, c.frames, {}, c.kindsOnly), c.events);
    ExpectNoFingers();
    if (c.events.empty()) {
      EXPECT_EQ(free_->m_XAxis.Value, heading) << "the camera did not turn";
    }
    if (c.kindsOnly) {
      EXPECT_NE(free_->m_XAxis.Value, heading) << "the drag turned the camera";
    }
  }
}

TEST_F(TouchPipelineTest, SceneTouchesNameTheTouchedObjectAndAModeWithoutTouchesDropsEveryFinger) {
  Mode("FixedCamera");
  // The singleton outlives a single test, so it is emptied first; the name found below must then
  // come from this touch.
  Velk::SceneTouchDelegate::Singleton().touchedObject.Reset();
  std::vector<Finger> fingers;
  Hold(fingers, 1, 1, 3, 640, 360);
  // Only the first of the finger's three frames is played. The finger is still down when the mode
  // changes, which gives the change something to drop.
  Play(fingers, 1);
  ASSERT_NE(Velk::SceneTouchDelegate::Singleton().TouchedObject(), nullptr);
  EXPECT_EQ(Velk::SceneTouchDelegate::Singleton().TouchedObject()->name(), "Wall");
  EXPECT_EQ(manager_->activeTouches.size(), 1u);
  // A camera that is neither special camera: every finger goes, and touches are ignored until the next mode.
  manager_->SetCameraMode("Elsewhere");
  ExpectNoFingers();
  fingers.clear();
  Hold(fingers, 1, 1, 3, 640, 360);
  EXPECT_EQ(Play(fingers, 4), "");
  EXPECT_TRUE(manager_->activeTouches.empty());
}

// One camera finger turns the camera by its movement; two pinch; three do nothing. The free-look camera
// reads its axes once a frame: what it read is kept in each axis.
TEST_F(TouchPipelineTest, CameraFingersGiveTheRotateAndZoomAxes) {
  Mode("FreeLookCamera");
  struct Read {
    float x, y, zoom;
  };
  std::vector<Read> reads;
  // Called once in each played frame, so reads[0] belongs to frame 1. The frame number passed in
  // is not needed.
  auto record = [&](int) {
    reads.push_back({free_->m_XAxis.m_InputAxisValue, free_->m_YAxis.m_InputAxisValue, free_->m_ZoomAxis.m_InputAxisValue});
  };
  // One finger moved by (10, 4): Horizontal 0.5 × 10, Vertical −(0.25 × 4).
  Play({{1, 1, TouchPhase::Began, 600, 300}, {2, 1, TouchPhase::Moved, 610, 304}, {3, 1, TouchPhase::Ended, 610, 304}}, 3,
       record);
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0].x, 0) << "no movement in the frame the finger went down";
  EXPECT_FLOAT_EQ(reads[1].x, 5);
  EXPECT_FLOAT_EQ(reads[1].y, -1);
  EXPECT_EQ(reads[1].zoom, 0);
  reads.clear();
  // Two fingers 80 apart, spread to 100, then pinched to 90: the first read of a pinch gives 0, spreading
  // gives −(20 × 0.1), pinching +(10 × 0.1); the rotation axes stay 0.
  Play({{1, 1, TouchPhase::Began, 600, 360}, {1, 2, TouchPhase::Began, 680, 360},
        {2, 1, TouchPhase::Moved, 590, 360}, {2, 2, TouchPhase::Moved, 690, 360},
        {3, 1, TouchPhase::Moved, 595, 360}, {3, 2, TouchPhase::Moved, 685, 360},
        {4, 1, TouchPhase::Ended, 595, 360}, {4, 2, TouchPhase::Ended, 685, 360}},
       4, record);
  ASSERT_EQ(reads.size(), 4u);
  EXPECT_EQ(reads[0].zoom, 0);
  EXPECT_FLOAT_EQ(reads[1].zoom, -2);
  EXPECT_FLOAT_EQ(reads[2].zoom, 1);
  // The rotation must stay 0 even though each finger moves by itself: finger 1 goes 10 pixels to
  // the left in the second frame, which would turn the camera if it were alone.
  for (const Read& r : reads) EXPECT_EQ(r.x, 0);
  EXPECT_EQ(TouchVirtualCamera::oldDistance, 0) << "the last finger up forgets the pinch";
  reads.clear();
  // The released pinch fingers became scene touches; the next pinch still starts from 0.
  Play({{1, 1, TouchPhase::Began, 500, 360}, {1, 2, TouchPhase::Began, 700, 360},
        {2, 1, TouchPhase::Ended, 500, 360}, {2, 2, TouchPhase::Ended, 700, 360}},
       2, record);
  // The distance is static and outlives a pinch. Had the 90 of the last one been kept, these
  // fingers, 200 apart, would give −(110 × 0.1) = −11 in their first frame.
  EXPECT_EQ(reads[0].zoom, 0);
  reads.clear();
  std::vector<Finger> three;
  // All three fingers move by (5, 5) a frame, so the zeros below come from their number and not
  // from a lack of movement.
  for (int id = 1; id <= 3; ++id) Hold(three, id, 1, 4, 500.0f + 50 * id, 360, 5, 5);
  Play(three, 4, record);
  for (const Read& r : reads) {
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.zoom, 0);
  }
}

TEST_F(TouchPipelineTest, RecordsAndHandlersComeBackFromTheirPools) {
  Mode("FixedCamera");
  std::vector<Finger> fingers;
  Hold(fingers, 4, 1, 2, 640, 360);
  Play(fingers, 2);
  EXPECT_GE(MouseOrTouch::PoolCount(), 1);
  EXPECT_GE(TouchSceneCamera::CacheCount(), 1);
  // A finger without a record gets one on request, and it must come out clean whether or not it
  // was used before: no movement, no phase, no event.
  MouseOrTouch* r = manager_->GetTouch(7);
  EXPECT_EQ(r->Delta, engine::Vector2(0, 0));
  EXPECT_EQ(r->ToString(), "FingId = 7 Phase = None Event = None");
  EXPECT_EQ(manager_->GetTouch(7), r) << "a finger has one record";
  EXPECT_EQ(manager_->GetTouch(-1), nullptr);
  // A resting finger counts as moved and a cancelled one as ended, so a cancelled touch is still
  // let go. A number outside the known phases gives None.
  EXPECT_EQ(CameraManager::GetmouseTouchPhase(static_cast<int>(TouchPhase::Stationary)), MouseOrTouch::Phase::Moved);
  EXPECT_EQ(CameraManager::GetmouseTouchPhase(static_cast<int>(TouchPhase::Canceled)), MouseOrTouch::Phase::End);
  EXPECT_EQ(CameraManager::GetmouseTouchPhase(9), MouseOrTouch::Phase::None);
  // Only the second query answers yes, and only for button 0: held, but not pressed in this frame,
  // which reads as Moved. The third is empty and counts as no; with all three empty there is no
  // finger, shown by the id -1.
  const auto p = manager_->GetMouseOrTouchParam(3, [](int) { return false; }, [](int b) { return b == 0; }, {});
  EXPECT_EQ(p.fingId, 3);
  EXPECT_EQ(p.phase, MouseOrTouch::Phase::Moved);
  EXPECT_EQ(manager_->GetMouseOrTouchParam(3, {}, {}, {}).fingId, -1);
  // Destroying the manager empties every pool.
  engine::Object::DestroyImmediate(manager_->gameObject());
  // The pools are static, so their counts can be read with the manager gone. The record handed out
  // for finger 7 above was never lifted and must not linger either.
  EXPECT_EQ(MouseOrTouch::PoolCount(), 0);
  EXPECT_EQ(TouchSceneCamera::CacheCount(), 0);
  EXPECT_EQ(TouchUI::CacheCount(), 0);
  EXPECT_EQ(TouchVirtualCamera::CacheCount(), 0);
}

}  // namespace
