// The editing tools' property set: typed properties, their type checks and messages, the XML text form both
// ways, and the change notification once a frame.
#include "world/EditorSceneObjDataHolder.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/core/GameObject.h"
#include "support/EngineFixture.h"

namespace {

using Velk::EditorEnumValue;
using Velk::EditorSceneObjDataHolder;

// Every test starts with a holder that already has an int, a string, a bool and an enumeration
// property. Init's three lambdas count the change notification, the inspector drawing and the
// inspector enabling, in that order, so a test can tell which callback ran.
class EditorDataTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    holder_ = engine::GameObject::Create("npc")->AddComponent<EditorSceneObjDataHolder>();
    holder_->Init(Velk::SceneEditorObj::Npc, [this] { ++notified_; }, [this] { ++gui_; }, [this] { ++enabled_; });
    holder_->AddProperty("id", "NPC id", 7);
    // The C++ type of this first value sets the property's type for later calls, so text goes in
    // as std::string.
    holder_->AddProperty("name", "Name", std::string("guard"));
    holder_->AddProperty("hostile", "Hostile", false);
    holder_->AddProperty("kind", "Kind", EditorEnumValue{"Velk.SceneEditorObj", 2});
  }
  EditorSceneObjDataHolder* holder_ = nullptr;
  int notified_ = 0, gui_ = 0, enabled_ = 0;
};

TEST_F(EditorDataTest, TypedPropertiesRefuseOtherTypesWithTheirMessages) {
  kestra_test::LogCapture log;
  // A second add under the same key fails as a whole: the new value 1 is dropped and 7 stays.
  EXPECT_FALSE(holder_->AddProperty("id", "again", 1));
  EXPECT_TRUE(log.Contains("Add same property in EditorSceneObjDataHolder!!!key=id"));
  EXPECT_EQ(holder_->GetInt("id"), 7);

  holder_->SetData("name", 5);
  EXPECT_TRUE(log.Contains("EditorSceneObjDataHolder::SetData error!type not fixed!data type=string,value type=int"));
  EXPECT_EQ(holder_->GetString("name"), "guard");
  holder_->SetData("name", std::string("captain"));
  EXPECT_EQ(holder_->GetString("name"), "captain");

  // A typed read of another type converts nothing: it logs and returns the type's empty value, 0
  // here and "" for GetString on the int.
  EXPECT_EQ(holder_->GetInt("name"), 0);
  EXPECT_TRUE(log.Contains("EditorSceneObjDataHolder::GetData<> error!type not fill!key=name,data type=string"));
  EXPECT_EQ(holder_->GetString("id"), "");

  // The mismatches above logged messages, so the capture is emptied before counting errors for
  // missing keys.
  log.Clear();
  EXPECT_EQ(holder_->GetInt("missing"), 0);
  EXPECT_EQ(holder_->GetString("missing"), "");
  EXPECT_EQ(log.ErrorCount(), 0) << "a missing key reads as nothing without a message";
  // Unlike the typed getters, SetData and GetDisplayName each log a missing key, which makes the
  // two messages counted below.
  holder_->SetData("missing", 1);
  EXPECT_EQ(holder_->GetDisplayName("missing"), "");
  EXPECT_EQ(log.Count("EditorSceneObjDataHolder::getData error,data not exist with key!key=missing"), 2);
  EXPECT_EQ(holder_->GetDisplayName("id"), "NPC id");
}

TEST_F(EditorDataTest, XmlTextBothWays) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string("<npc><id>42</id><hostile>2</hostile><kind>3</kind><label>boss</label>"
                              "<bad>4x</bad></npc>"));
  pugi::xml_node npc = doc.child("npc");
  kestra_test::LogCapture log;
  holder_->ReadProperty("id", npc);
  holder_->ReadProperty("hostile", npc);
  holder_->ReadProperty("kind", npc);
  holder_->ReadProperty("name", npc, "label");
  // These two reads come after id became 42, so the final 42 shows that neither bad text nor a
  // missing element resets a value.
  holder_->ReadProperty("id", npc, "bad");    // not a number: the value stays
  holder_->ReadProperty("id", npc, "absent");  // no such element: nothing
  EXPECT_EQ(holder_->GetInt("id"), 42);
  EXPECT_EQ(std::get<bool>(*holder_->GetValue("hostile")), true) << "2 is true";
  EXPECT_EQ(std::get<EditorEnumValue>(*holder_->GetValue("kind")).value, 3);
  EXPECT_EQ(holder_->GetString("name"), "boss");
  EXPECT_TRUE(log.Contains("not a number!key=id,text=4x"));

  pugi::xml_document out;
  pugi::xml_node root = out.append_child("npc");
  // Elements are appended in call order, and the exact text compared below depends on it.
  for (const char* key : {"id", "hostile", "kind"}) holder_->WriteProperty(key, root);
  holder_->WriteProperty("name", root, "label");
  std::ostringstream text;
  out.save(text, "", pugi::format_raw | pugi::format_no_declaration);
  EXPECT_EQ(text.str(), "<npc><id>42</id><hostile>1</hostile><kind>3</kind><label>boss</label></npc>")
      << "true is written 1, an enumeration as its number";
}

TEST_F(EditorDataTest, ChangesAreReportedOnceAFrameAndTheInspectorCallbacksRun) {
  // The four AddProperty calls in SetUp fall before the first frame and merge into one
  // notification.
  Frames(1);
  EXPECT_EQ(notified_, 1) << "adding properties made it dirty";
  Frames(2);
  EXPECT_EQ(notified_, 1);
  // Two real changes, 7 to 8 and 8 to 9, come before the next frame and add a single notification,
  // taking the count from 1 to 2.
  holder_->SetData("id", 8);
  holder_->SetData("id", 9);
  holder_->SetData("id", 9);  // the same value is no change
  Frames(1);
  EXPECT_EQ(notified_, 2);
  holder_->OnInspectorGUI();
  holder_->OnGUIEnable();
  EXPECT_EQ(gui_, 1);
  EXPECT_EQ(enabled_, 1);

  // Without a change callback the holder stays dirty.
  auto* bare = engine::GameObject::Create("door")->AddComponent<EditorSceneObjDataHolder>();
  // Init was not called on this holder, so the frame has no callback to run and the dirty mark
  // from adding the property is kept.
  bare->AddProperty("open", "Open", true);
  Frames(1);
  EXPECT_TRUE(bare->dirty());
}

}  // namespace
