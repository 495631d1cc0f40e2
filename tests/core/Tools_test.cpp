/*
 * Checks the helper classes of the core: property paths, text and path functions, hierarchy
 * helpers, conversions, file access, the string holder, the random generator and the developer
 * commands. Most tests run on the engine fixture, which supplies the frames, the clock, the log
 * and a temporary folder. Many helpers report failure through a null or default value plus a log
 * line, so the tests check both. Tests that set a script host take it away again before they end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/AppSettings.h"
#include "core/DataHolder.h"
#include "core/ScriptHost.h"
#include "core/Tools.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleBuilder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "support/EngineFixture.h"
#include "support/LogItemCapture.h"

namespace {

using DorvFramework::Tools;
using kestra_test::EngineTest;

class ToolsTest : public EngineTest {};

// Holds a flat list and a list of lists, so that paths with one and with two indices can be tried.
class PropHolder : public engine::ScriptBehaviour {
 public:
  std::vector<int> values;
  std::vector<std::vector<std::string>> rows;
};
KESTRA_REGISTER_TYPE(PropHolder, "Tests.PropHolder", "ScriptBehaviour") {
  // Paths find a field by the name given here, so a field that is not listed cannot be reached.
  type.Field("values", &PropHolder::values);
  type.Field("rows", &PropHolder::rows);
}

TEST_F(ToolsTest, PropertyPathsReachEveryIndex) {
  auto* h = engine::GameObject::Create("props")->AddComponent<PropHolder>();
  // Fifteen entries, 0 to 140, make a two-digit index possible: entry 12 holds 120, and 15 is the
  // first index past the end.
  for (int i = 0; i < 15; ++i) h->values.push_back(i * 10);
  h->rows = {{"a", "b"}, {"c"}};
  using Pellux::PropertyTool;
  struct Case {
    const char* path;
    engine::Json want;
  };
  // An index past the end gives a JSON null and not an empty optional. The nested path takes row
  // 0, which is a and b, and then its entry 1. A path ending in Array.size gives the whole list,
  // not its length.
  for (const Case& c : {Case{"values.Array.data[12]", 120}, Case{"values.Array.data[0]", 0},
                        Case{"values.Array.data[15]", nullptr}, Case{"rows.Array.data[0].Array.data[1]", "b"},
                        Case{"values.Array.size", h->values}, Case{"values", h->values}}) {
    auto got = PropertyTool::GetObjectWithPropertyPath(h, c.path);
    ASSERT_TRUE(got.has_value()) << c.path;
    EXPECT_EQ(*got, c.want) << c.path;
  }
  EXPECT_EQ(PropertyTool::GetObjectWithPropertyPath(nullptr, "values"), engine::Json(nullptr));
  // An unknown field is the case that gives no value at all, and it is logged; a null object above
  // gives a JSON null.
  EXPECT_EQ(PropertyTool::GetObjectWithPropertyPath(h, "nothing"), std::nullopt);
  EXPECT_TRUE(log_->Contains("PropertyTool: no field 'nothing'"));
}

TEST_F(ToolsTest, TextAndPathHelpers) {
  EXPECT_EQ(Tools::formatString("{0}-{1}", "a", "b"), "a-b");
  EXPECT_EQ(Tools::formatString("{0}{1}{2}", std::vector<std::string>{"x", "y", "z"}), "xyz");
  // 0.5 of 255 is 127.5 and comes out as 7F, so the fraction is cut off and not rounded up. The
  // alpha value leaves no trace in the code.
  EXPECT_EQ(Tools::ColorToBBCode({1, 0.5f, 0, 0.2f}), "[FF7F00]");
  // True when the given length exceeds the distance between the points: 2 against 1.9. Equal
  // lengths give false.
  EXPECT_TRUE(Tools::isDisLonger(2, {0, 0, 0}, {1.9f, 0, 0}));
  EXPECT_FALSE(Tools::isDisLonger(2, {0, 0, 0}, {2, 0, 0}));
  struct Case {
    const char* path;
    const char* name;
  };
  // Only the last extension is cut off, and a dot in a folder name does not count as one.
  for (Case c : {Case{"a/b/c.txt", "c"}, Case{"c.tar.gz", "c.tar"}, Case{"a/b/noext", "noext"}, Case{"a.b/file", "file"}})
    EXPECT_EQ(Tools::GetPathFileName(c.path), c.name) << c.path;
  // The separator stays at the end, whichever kind the path uses. A path without one has no folder
  // and is reported.
  EXPECT_EQ(Tools::GetPathForder("a/b/c.txt"), "a/b/");
  EXPECT_EQ(Tools::GetPathForder("a\\b\\c.txt"), "a\\b\\");
  EXPECT_EQ(Tools::GetPathForder("bare"), std::nullopt);
  EXPECT_TRUE(log_->Contains("Tool::GetPathForder error!invalid file path=bare"));
  EXPECT_TRUE(Tools::IsWholeWordMatch("the cat sat", "cat"));
  EXPECT_FALSE(Tools::IsWholeWordMatch("concatenate", "cat"));
  EXPECT_EQ(Tools::GetWholeWordMatchCount("a.b a.b axb", "a.b"), 2) << "the word is literal text, not a pattern";
  // An unclosed parenthesis would be an error in a pattern; as plain text it just finds no match.
  EXPECT_EQ(Tools::GetWholeWordMatchCount("x (y) z", "(y"), 0);
}

TEST_F(ToolsTest, HierarchyHelpers) {
  auto* root = engine::GameObject::Create("root");
  auto* child = engine::GameObject::Create("child");
  child->transform()->SetParent(root->transform());
  auto* grand = engine::GameObject::Create("grand");
  grand->transform()->SetParent(child->transform());
  // The path leaves out the ancestor it is measured from. With null it starts at the topmost
  // object and includes it.
  EXPECT_EQ(Tools::FindChildPath(grand->transform(), root->transform()), "child/grand");
  EXPECT_EQ(Tools::FindChildPath(grand->transform(), nullptr), "root/child/grand");
  Tools::setLayerRecursively(root, 9);
  EXPECT_EQ(grand->layer(), 9);
  EXPECT_EQ(Velk::Util::Child(root, "child/grand"), grand);
  // Peer looks among the children of the object's parent, so a child can find itself. The root has
  // no parent and gets null.
  EXPECT_EQ(Velk::Util::Peer(child, "child"), child);
  EXPECT_EQ(Velk::Util::Peer(root, "x"), nullptr);
  EXPECT_EQ(Velk::Util::Get<engine::Transform>(root, "child"), child->transform());
  Velk::Util::ClearChild(root);
  // A frame passes before the children are counted, which leaves room for a destruction that is
  // put off to the end of the frame.
  Frames(1);
  EXPECT_EQ(root->transform()->childCount(), 0);
}

TEST_F(ToolsTest, ConversionsDigestsAndIds) {
  EXPECT_EQ(Velk::Util::Int(std::string("42")), 42);
  EXPECT_EQ(Velk::Util::Int(Velk::ScriptValue{}), 0);
  // Two decimal places are kept, so 1.2345 becomes 1.23.
  EXPECT_FLOAT_EQ(Velk::Util::Float(1.2345), 1.23f);
  // Takes what follows the underscore; a text without one comes back whole.
  EXPECT_EQ(Velk::Util::Uid("role_1001"), "1001");
  EXPECT_EQ(Velk::Util::Uid("plain"), "plain");
  EXPECT_EQ(Velk::Util::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Velk::OldPrjAdapter::UtilEx::md5Data(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_GT(Velk::Util::GetTime(), 1700000000000LL);
  EXPECT_EQ(Velk::OldPrjAdapter::PlatformAdapter::getTargetPlatform(),
            Velk::OldPrjAdapter::PlatformAdapter::Platform::PLATFORM_OS_ANDROID);
}

TEST_F(ToolsTest, FileToolsOnATemporaryFolder) {
  // A subfolder of the fixture's temporary folder, so the deletion at the end removes nothing but
  // this test's files.
  std::string base = dir_->path() + "/files";
  std::vector<uint8_t> bytes{1, 2, 3};
  EXPECT_FALSE(FileTool::WriteFile(nullptr, base + "/x"));
  // The folders deep and er do not exist yet; WriteFile has to make them.
  ASSERT_TRUE(FileTool::WriteFile(&bytes, base + "/deep/er/a.bin"));
  EXPECT_EQ(FileTool::ReadFile(base + "/deep/er/a.bin"), bytes);
  // A missing file gives no value, which a caller can tell from a file that is there but empty.
  EXPECT_EQ(FileTool::ReadFile(base + "/missing"), std::nullopt);
  EXPECT_TRUE(log_->Contains("文件不存在！"));
  FileTool::MoveFile(base + "/deep/er/a.bin", base + "/moved/b.bin");
  EXPECT_TRUE(Velk::FileToolFunction::IsExitFile(base + "/deep/er/a.bin")) << "the source stays";
  EXPECT_TRUE(Velk::FileToolFunction::IsExitFile(base + "/moved/b.bin"));
  EXPECT_EQ(Velk::Util::md5file(base + "/moved/b.bin"), "5289df737df57326fcdd22597afb1fac");
  std::string err;
  EXPECT_EQ(Velk::Util::md5file(base + "/none", &err), "");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(err.rfind("md5file() fail, error:", 0), 0u);
  FileTool::RemoveFile(base + "/moved/b.bin");
  EXPECT_FALSE(Velk::FileToolFunction::IsExitFile(base + "/moved/b.bin"));
  // The accented letter takes two bytes in UTF-8, so the check also covers text outside ASCII.
  ASSERT_TRUE(Velk::OldPrjAdapter::UtilEx::writeText(base + "/t/x.txt", "héllo"));
  EXPECT_EQ(Velk::OldPrjAdapter::UtilEx::readText(base + "/t/x.txt"), "héllo");
  // For readText a missing file is an empty text, whereas a file that cannot be read gives no
  // value, as the next test shows.
  EXPECT_EQ(Velk::OldPrjAdapter::UtilEx::readText(base + "/t/none.txt"), "");
  EXPECT_EQ(Velk::OldPrjAdapter::UtilEx::getDataPath(), engine::Application::persistentDataPath() + "/");
  FileTool::DeleteFloder(base);
  EXPECT_FALSE(std::filesystem::exists(base));
  FileTool::DeleteFloder(base);  // nothing to delete: nothing reported
}

// A file that exists but whose read fails is null and logged, never an empty file: /proc/self/mem opens
// (as root too) and its first read fails, as the page at address 0 is not mapped. A file without read
// permission fails to open, where the process is not root.
TEST_F(ToolsTest, FilesThatExistButCannotBeReadAreFailures) {
  std::vector<std::string> unreadable = {"/proc/self/mem"};
  std::string locked = dir_->path() + "/locked.txt";
  std::ofstream(locked) << "secret";
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  // Root can open a file whatever its permissions are, so the locked file counts as unreadable
  // only for other users.
  if (::geteuid() != 0) unreadable.push_back(locked);
  for (const std::string& path : unreadable) {
    ASSERT_TRUE(Velk::FileToolFunction::IsExitFile(path)) << path;
    // Taken anew for each path, since the log keeps the messages of the round before.
    int errors = log_->ErrorCount();
    EXPECT_EQ(FileTool::ReadFile(path), std::nullopt) << path;
    EXPECT_TRUE(log_->Contains("FileTool::ReadFile error!cannot ")) << path;
    EXPECT_FALSE(log_->Contains("文件不存在！")) << "the file exists";
    EXPECT_EQ(Velk::OldPrjAdapter::UtilEx::readText(path), std::nullopt) << path;
    EXPECT_TRUE(log_->Contains("UtilEx::readText error!cannot "));
    std::string err;
    EXPECT_EQ(Velk::Util::md5file(path, &err), "") << "no digest of the bytes that were never read";
    EXPECT_EQ(err.rfind("md5file() fail, error:cannot ", 0), 0u) << err;
    // ReadFile and readText log one error each; md5file reports through err alone and adds none.
    EXPECT_EQ(log_->ErrorCount(), errors + 2);
  }
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

TEST_F(ToolsTest, DataHolderReaders) {
  kestra_test::ScopedLogItemCapture items;
  auto* go = engine::GameObject::Create("holder");
  auto* kid = engine::GameObject::Create("kid");
  // GetChild looks below the holder's own object, so kid has to hang there to be found.
  kid->transform()->SetParent(go->transform());
  auto* h = go->AddComponent<DorvFramework::DataHolder>();
  h->SetStr("n", "12");
  h->SetStr("f", "1.5");
  h->SetStr("v", "1|2|3");
  h->SetStr("bad", "x|2");
  h->SetStr("empty", "");
  h->SetStr("child", "kid");
  using F = DorvFramework::DataHolderFunction;
  EXPECT_EQ(F::GetInt(h, "n"), 12);
  EXPECT_EQ(F::GetInt(h, "empty"), 0);
  EXPECT_FLOAT_EQ(F::GetFloat(h, "f"), 1.5f);
  // The three numbers are split at the bar and become x, y and z.
  EXPECT_EQ(F::GetVec3(h, "v"), engine::Vector3(1, 2, 3));
  EXPECT_EQ(F::GetVec3(h, "absent"), engine::Vector3(0, 0, 0));
  EXPECT_EQ(F::GetVec3(h, "bad"), engine::Vector3(0, 0, 0));
  // One error for two zero results: the malformed text is reported, while the absent key gives a
  // zero vector silently.
  EXPECT_EQ(items->Count("DataHolder", Kestra::LogSeverity::Error, "GetVec3 error"), 1);
  EXPECT_EQ(F::GetChild(h, "child"), kid);
  EXPECT_EQ(F::GetStr(nullptr, "n"), std::nullopt);
  EXPECT_EQ(F::GetStr(h, "absent"), std::nullopt);
}

TEST(MersenneTwisterTest, ReferenceOutputAndUnseededZero) {
  MersenneTwister m;
  EXPECT_EQ(m.ExtractU32(), 0u) << "an unseeded state is all zero";
  // Seeding starts the sequence afresh, so the number drawn above does not count towards the
  // position checked below.
  m.Initialize(5489);
  EXPECT_EQ(m.ExtractU32(), 3499211612u);
  EXPECT_EQ(m.ExtractU32(), 581869302u);
  // Two numbers are drawn above and 9997 here, so the next one is the 10000th.
  for (int i = 2; i < 9999; ++i) m.ExtractU32();
  EXPECT_EQ(m.ExtractU32(), 4123659995u) << "the 10000th output of the reference generator";
  EXPECT_TRUE(DorvFramework::ToLuaAccelerator::intToBool(-3));
  EXPECT_EQ(DorvFramework::ToLuaAccelerator::boolToInt(true), 1);
}

// Writes down the name of each function called. Whether a function exists is decided by the list
// known, so a test can offer some and withhold others.
struct RecordingHost : Kestra::ScriptHost {
  std::vector<std::string> calls;
  std::vector<std::string> known;
  bool HasFunction(const std::string& n) override { return std::find(known.begin(), known.end(), n) != known.end(); }
  bool CallFunction(const std::string& n, const std::vector<Kestra::ScriptArg>&) override {
    calls.push_back(n);
    return true;
  }
  void CollectGarbage() override { calls.push_back("gc"); }
};

TEST_F(ToolsTest, SettingsAndDevHelper) {
  // One bit for each layer: bit 5 is 0x20 and bit 15 is 0x8000, together 0x8020.
  EXPECT_EQ(Layers::GetMask(std::vector<int>{5, 15}), 0x8020);
  EXPECT_EQ(Layers::NameToLayer("UI"), 5);
  EXPECT_EQ(Layers::NameToLayer("nope"), -1);
  EXPECT_EQ(AppConst::SocketPort, 0);
  EXPECT_EQ(AppConst::SocketAddress, "");
  auto* dev = engine::GameObject::Create("dev")->AddComponent<Velk::DevHelper>();
  // No host is set at this point, so the command can do no more than log.
  dev->SendGM("level 10");
  EXPECT_TRUE(log_->Contains("DevHelper::SendGM error!lua manager is null!"));
  dev->SendTestPathFinding(0, 0, 1, 1);
  EXPECT_TRUE(log_->Contains("SendTestPathFinding error!lua manager is null!")) << "logs instead of crashing";
  RecordingHost host;
  // Just one of the three commands sent below exists in the script. The other two must log their
  // own error and never reach CallFunction, which is why calls ends with a single entry.
  host.known = {"DevHelper.sendGM"};
  Kestra::ScriptHost::Set(&host);
  dev->SendGM("level 10");
  dev->DisConnectGameServer();
  dev->EnterFB("a", "b", "c");
  // The host is a local object, so it is taken away before it goes out of scope.
  Kestra::ScriptHost::Set(nullptr);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"DevHelper.sendGM"}));
  EXPECT_TRUE(log_->Contains("DevHelper::DisConnectGameServer error! DisConnectGameServer luafunc get failed!"));
  EXPECT_TRUE(log_->Contains("DevHelper::CallTableFunc error!LuaFunction not find!!tableName= DevHelper ,functionName= SendEnterFB"));
  clock().set_step(0.5);
  // Samples nest, and the last one begun is the first to end. The inner one spans two frames of
  // 0.5 s and gives 1.0, the outer one spans three and gives 1.5. An end without a begin gives 0.
  dev->BeginTimeSample();
  Frames(1);
  dev->BeginTimeSample();
  Frames(2);
  EXPECT_FLOAT_EQ(dev->EndTimeSample(), 1.0f);
  EXPECT_FLOAT_EQ(dev->EndTimeSample(), 1.5f);
  EXPECT_EQ(dev->EndTimeSample(), 0.0f);
}

}  // namespace

// A holder loaded from a template keeps the pairs its file gives: waking does not read the lists again.
TEST_F(ToolsTest, DataHolderFromATemplateKeepsItsPairs) {
  // The pairs are stored as two parallel lists: the key at one place belongs to the value at the
  // same place, so b goes with two.
  const std::string text = R"({"root": {"name": "h", "components": [{"type": "DorvFramework.DataHolder",
      "fields": {"strData": {"_keys": ["a", "b"], "_values": ["1", "two"]}}}]}})";
  auto* bundle = engine::AssetBundle::LoadFromMemory(
      engine::WriteBundle("holders", {{engine::AssetKind::Template, "h.prefab.json", {text.begin(), text.end()}}}));
  ASSERT_NE(bundle, nullptr);
  auto* source = bundle->LoadAsset<engine::GameObject>("h");
  ASSERT_NE(source, nullptr);
  engine::GameObject* copy = engine::Instantiate(source);
  // Both are checked, as the loaded template and an object instantiated from it get their pairs in
  // different ways.
  for (engine::GameObject* go : {source, copy}) {
    auto* h = go->GetComponent<DorvFramework::DataHolder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(DorvFramework::DataHolderFunction::GetStr(h, "a"), "1");
    EXPECT_EQ(DorvFramework::DataHolderFunction::GetStr(h, "b"), "two");
  }
  // Leaves no bundle loaded for the tests that follow in the same process.
  engine::AssetBundle::UnloadAllAssetBundles(true);
}
