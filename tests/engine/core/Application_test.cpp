/*
 * Checks the static services around the frame loop: saved preferences, application paths and
 * quitting, logging from another thread, and input. The preference test goes through memory, the
 * file and back, so the order of its sets, saves and loads matters. The input test feeds events
 * first and reads them after a frame, since states change as frames pass.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/input/Input.h"
#include "support/EngineFixture.h"

namespace {

using kestra_test::EngineTest;

class ApplicationTest : public EngineTest {};

TEST_F(ApplicationTest, PlayerPrefsPersistAtomicallyInThePersistentFolder) {
  engine::PlayerPrefs::DeleteAll();
  engine::PlayerPrefs::SetInt("NewInterfaceActive", 1);
  engine::PlayerPrefs::SetFloat("volume", 0.25f);
  engine::PlayerPrefs::SetString("name", "kestra");
  EXPECT_EQ(engine::PlayerPrefs::GetInt("volume", 9), 9) << "a key of another kind reads as the default";
  ASSERT_TRUE(engine::PlayerPrefs::Save());
  std::string file = engine::Application::persistentDataPath() + "/PlayerPrefs.json";
  EXPECT_TRUE(std::filesystem::exists(file));
  // The save must leave no temporary file beside the finished one.
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
  // This change is made in memory only. Load must replace it with the saved 1, which shows that
  // the values come from the file.
  engine::PlayerPrefs::SetInt("NewInterfaceActive", 0);
  engine::PlayerPrefs::Load();
  EXPECT_EQ(engine::PlayerPrefs::GetInt("NewInterfaceActive"), 1);
  EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat("volume"), 0.25f);
  EXPECT_EQ(engine::PlayerPrefs::GetString("name"), "kestra");
  // Load does not keep the old values when the file cannot be parsed: the name read a moment ago
  // is gone as well.
  std::ofstream(file) << "{ not json";
  engine::PlayerPrefs::Load();
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("name"));
}

TEST_F(ApplicationTest, PathsQuitAndLogEventFromAnyThread) {
  EXPECT_EQ(engine::Application::persistentDataPath(), dir_->path() + "/persistent");
  EXPECT_TRUE(engine::Application::isPlaying());
  EXPECT_FALSE(engine::Application::isEditor());
  std::thread t([] { engine::Debug::LogWarning("from a thread"); });
  // The join guarantees that the thread has logged its message before the log is searched.
  t.join();
  EXPECT_TRUE(log_->Contains("from a thread"));
  engine::Application::Quit(3);
  EXPECT_TRUE(engine::Application::quitRequested());
  EXPECT_EQ(engine::Application::exitCode(), 3);
  Frames(5);
  EXPECT_EQ(engine::Time::frameCount(), 0) << "RunFrames stops once quit was asked";
}

TEST_F(ApplicationTest, InputStatesLastOneFrame) {
  engine::Input::FeedKey("F1", true);
  engine::Input::FeedMouseButton(0, true);
  engine::Input::FeedMousePosition({10, 20});
  // A touch that is fed as already ended is still reported for one frame, so a quick tap is not
  // lost.
  engine::Input::FeedTouch({3, {5, 6}, {0, 0}, engine::TouchPhase::Ended, 1});
  Frames(1);
  EXPECT_TRUE(engine::Input::GetKeyDown("F1"));
  EXPECT_TRUE(engine::Input::GetKey("F1"));
  EXPECT_TRUE(engine::Input::GetMouseButtonDown(0));
  EXPECT_EQ(engine::Input::touchCount(), 1);
  EXPECT_EQ(engine::Input::GetTouch(0).fingerId, 3);
  EXPECT_EQ(engine::Input::mousePosition().y, 20);
  // Nothing new is fed before this frame. The pressed-this-frame states and the ended touch go,
  // while the key and the button stay held until a release is fed.
  Frames(1);
  EXPECT_FALSE(engine::Input::GetKeyDown("F1"));
  EXPECT_TRUE(engine::Input::GetKey("F1"));
  EXPECT_FALSE(engine::Input::GetMouseButtonDown(0));
  EXPECT_TRUE(engine::Input::GetMouseButton(0));
  EXPECT_EQ(engine::Input::touchCount(), 0);
  engine::Input::FeedKey("F1", false);
  Frames(1);
  EXPECT_TRUE(engine::Input::GetKeyUp("F1"));
  EXPECT_FALSE(engine::Input::GetKey("F1"));
}

}  // namespace
