/*
 * Implements static helpers for text formatting, paths, scene hierarchies, files, digests and
 * script values, plus a walker over serialised object fields. Whole-file loading, text loading and
 * MD5 hashing pull their bytes through one chunked reader and differ in what they do with each
 * piece. The format overloads share a single static buffer, and the data-path helper goes through
 * it too, so they belong on one thread. Integer conversions of script values meet in one
 * range-checked function. Many failures surface as a log entry with a null, false or zero result,
 * so callers have to test what they get back.
 */
#include "core/Tools.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cstring>
#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/Format.h"
#include "core/ScriptHost.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Md5.h"
#include "engine/core/Random.h"
#include "engine/core/SystemInfo.h"
#include "engine/uikit/UIEventListener.h"

namespace fs = std::filesystem;

namespace DorvFramework {

namespace {
// One builder shared by every formatString call (main thread only).
std::string& Builder() {
  // The lambda runs once, on first use, so the 200 characters are reserved a single time. Text
  // from the previous call stays in the buffer, so each user clears it before appending.
  static std::string s = [] {
    std::string b;
    b.reserve(200);
    return b;
  }();
  return s;
}

// Puts a backslash before each regex metacharacter so that the word matches literally: "a.b"
// becomes "a\.b" and no longer matches "axb".
std::string EscapeRegex(const std::string& word) {
  static const std::string special = R"(\^$.|?*+()[]{}/)";
  std::string out;
  for (char c : word) {
    if (special.find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}
}  // namespace

std::string Tools::formatString(const std::string& format, const std::vector<Kestra::FormatArg>& args) {
  std::string& b = Builder();
  b.clear();
  b += Kestra::FormatValues(format, args.data(), args.size());
  // Returns a copy, so a later call that clears the shared buffer leaves earlier results intact.
  return b;
}
std::string Tools::formatString(const std::string& format, const std::vector<std::string>& args) {
  std::string& b = Builder();
  b.clear();
  b += Kestra::FormatArgs(format, args);
  return b;
}
// Naming the vector type selects the text-argument overload; the two- and three-argument forms do
// the same.
std::string Tools::formatString(const std::string& format, const std::string& arg0) { return formatString(format, std::vector<std::string>{arg0}); }
std::string Tools::formatString(const std::string& format, const std::string& arg0, const std::string& arg1) {
  return formatString(format, std::vector<std::string>{arg0, arg1});
}
std::string Tools::formatString(const std::string& format, const std::string& arg0, const std::string& arg1,
                                const std::string& arg2) {
  return formatString(format, std::vector<std::string>{arg0, arg1, arg2});
}

// Depth-first over the whole subtree, inactive or not as childObjects lists it; the null check
// also ends the recursion for an empty child pointer.
void Tools::setLayerRecursively(engine::GameObject* obj, int layer) {
  if (!obj) return;
  obj->set_layer(layer);
  for (auto& child : obj->transform()->childObjects()) setLayerRecursively(child.get(), layer);
}

// Alpha is dropped. Color (1, 0.5, 0) gives "[FF7F00]", since 0.5 * 255 = 127.5 truncates to 127,
// which is 7F.
std::string Tools::ColorToBBCode(engine::Color color) {
  auto channel = [](float v) {
    int i = static_cast<int>(v * 255.0f);  // truncated toward zero
    // Clamping after the scale keeps a channel at two hex digits, so the text stays at 8
    // characters and fits the buffer: 1.5 scales to 382 and becomes FF.
    return std::clamp(i, 0, 255);
  };
  char buf[16];
  std::snprintf(buf, sizeof buf, "[%02X%02X%02X]", channel(color.r), channel(color.g), channel(color.b));
  return buf;
}

// Compares squares to spare the square root. The test is strict: dis 5 against the offset (3, 4,
// 0) is 25 > 25, hence false. Squaring loses the sign, so dis is expected to be non-negative.
bool Tools::isDisLonger(float dis, engine::Vector3 from, engine::Vector3 to) {
  engine::Vector3 d = to - from;
  return dis * dis > glm::dot(d, d);
}

std::string Tools::GetPathFileName(const std::string& filePath) {
  size_t slash = filePath.rfind('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = filePath.rfind('.');
  // A dot before the last slash belongs to a folder name: "a.b/c" gives "c", while "a/b.tar.gz"
  // gives "b.tar".
  if (dot == std::string::npos || dot < start) return filePath.substr(start);
  return filePath.substr(start, dot - start);
}

std::optional<std::string> Tools::GetPathForder(const std::string& filePath) {
  size_t cut = filePath.rfind('/');
  // Backslashes count only when the path has no "/" at all, so a mixed path is cut at its last
  // "/".
  if (cut == std::string::npos) cut = filePath.rfind('\\');
  if (cut == std::string::npos) {
    engine::Debug::LogError("Tool::GetPathForder error!invalid file path=" + filePath);
    return std::nullopt;
  }
  return filePath.substr(0, cut + 1);
}

// Builds the path from ch upward, prepending each ancestor's name. parent itself is left out: for
// root/a/b, asking for b under root gives "a/b". When parent is null or not an ancestor of ch, the
// walk runs to the top and the root's name is included.
std::optional<std::string> Tools::FindChildPath(engine::Transform* ch, engine::Transform* parent) {
  if (!ch) return std::nullopt;
  std::string path = ch->gameObject()->name();
  for (engine::Transform* t = ch->parent(); t && t != parent; t = t->parent()) path = t->gameObject()->name() + "/" + path;
  return path;
}

bool Tools::IsWholeWordMatch(const std::string& original, const std::string& word) {
  return GetWholeWordMatchCount(original, word) > 0;
}

// Counts non-overlapping matches: "cat" in "cat concat cat" gives 2, because there is no word
// boundary inside "concat". The regex is compiled anew on each call, which matters in loops.
int Tools::GetWholeWordMatchCount(const std::string& original, const std::string& word) {
  std::regex re("\\b" + EscapeRegex(word) + "\\b");
  return static_cast<int>(std::distance(std::sregex_iterator(original.begin(), original.end(), re), std::sregex_iterator()));
}

}  // namespace DorvFramework

// ---- files ----

namespace {
// Hands the file's bytes to `chunk` piece by piece. False, with the reason, when the file cannot be opened
// or a read fails: a stream library would report either as an empty file.
bool ReadChunks(const std::string& path, const std::function<void(const char*, size_t)>& chunk, std::string& why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // strerror is read before any other system call can overwrite errno; the read failure below
    // likewise builds its message before closing the descriptor.
    why = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal has delivered nothing and is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = "cannot read " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    // The buffer is reused for the next read, so the callback must consume or copy the bytes
    // before it returns. A read can still fail after some chunks were handed over, so callers drop
    // their partial result on false.
    chunk(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

std::optional<std::string> ReadWhole(const std::string& path, std::string& why) {
  std::string out;
  if (!ReadChunks(path, [&](const char* p, size_t n) { out.append(p, n); }, why)) return std::nullopt;
  return out;
}
}  // namespace

std::optional<std::vector<uint8_t>> FileTool::ReadFile(const std::string& path) {
  std::error_code ec;
  // The error_code overload reports a failed lookup as false instead of throwing. Folders are
  // turned away here as well, with the same message.
  if (!fs::is_regular_file(path, ec)) {
    engine::Debug::LogError("文件不存在！");
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  std::string why;
  if (!ReadChunks(path, [&](const char* p, size_t n) { out.insert(out.end(), p, p + n); }, why)) {
    engine::Debug::LogError("FileTool::ReadFile error!" + why);
    return std::nullopt;
  }
  return out;
}

// A null buffer or an empty path is refused without a log entry; an empty vector is valid and
// leaves an empty file.
bool FileTool::WriteFile(const std::vector<uint8_t>* data, const std::string& path) {
  if (!data || path.empty()) return false;
  std::error_code ec;
  fs::path p(path);
  // The result in ec is not examined: if the folder could not be made, opening the file fails and
  // the stream check below reports it.
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data->data()), static_cast<std::streamsize>(data->size()));
  // Closing flushes the buffered bytes, so the check that follows also catches errors that show up
  // only on the final write, such as a full disk.
  out.close();
  if (!out) {
    engine::Debug::LogError("FileTool::WriteFile error!cannot write path=" + path);
    return false;
  }
  return true;
}

// Copies the file and leaves the source in place. dirPath is the full path of the target file, not
// a folder; its parent folders are created and an existing file is overwritten. Errors are neither
// logged nor returned.
void FileTool::MoveFile(const std::string& srcPath, const std::string& dirPath) {
  std::error_code ec;
  if (!fs::exists(srcPath, ec)) return;
  fs::path dst(dirPath);
  if (dst.has_parent_path()) fs::create_directories(dst.parent_path(), ec);
  fs::copy_file(srcPath, dst, fs::copy_options::overwrite_existing, ec);
}

void FileTool::RemoveFile(const std::string& path) {
  std::error_code ec;
  if (fs::is_regular_file(path, ec)) fs::remove(path, ec);
}

// Deletes the folder with everything below it. A path that is not a folder is left alone.
void FileTool::DeleteFloder(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) fs::remove_all(path, ec);
}

namespace Velk {

// Drops the success flag, so script-side callers learn of a failed write only through the log.
void FileToolFunction::WriteFile(const std::string& path, const std::vector<uint8_t>& data) { FileTool::WriteFile(&data, path); }
std::optional<std::vector<uint8_t>> FileToolFunction::ReadFile(const std::string& path) { return FileTool::ReadFile(path); }
bool FileToolFunction::IsExitFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}
void FileToolFunction::MoveFile(const std::string& srcPath, const std::string& dirPath) { FileTool::MoveFile(srcPath, dirPath); }
void FileToolFunction::RemoveFile(const std::string& path) { FileTool::RemoveFile(path); }
void FileToolFunction::DeleteFloder(const std::string& path) { FileTool::DeleteFloder(path); }

// ---- script conversions ----

namespace {
// The standard conversion of a script value to an integer of the range [lo, hi]: numbers round half to
// even, texts must be integers. Nullopt (logged) for what does not convert or does not fit.
std::optional<long long> ToInteger(const ScriptValue& o, double lo, double hi, const char* op) {
  std::string why;
  if (std::holds_alternative<std::monostate>(o)) return 0;
  if (auto* b = std::get_if<bool>(&o)) return *b ? 1 : 0;
  if (auto* d = std::get_if<double>(&o)) {
    // Rounds half to even under the default rounding mode: 2.5 gives 2 and 3.5 gives 4. The range
    // test uses the rounded value, so 2147483647.4 still fits an int while 2147483647.5 rounds to
    // 2147483648 and is refused.
    double r = std::nearbyint(*d);
    // hi + 1 is a power of two, exact as a double: every r below it fits.
    if (std::isfinite(r) && r >= lo && r < hi + 1.0) return static_cast<long long>(r);
    why = "value out of range: " + Kestra::RealToText(*d, false);
  } else {
    // Null, truth value and number are handled above, so only the text alternative can remain and
    // std::get cannot throw.
    const std::string& text = std::get<std::string>(o);
    std::optional<long long> n = Kestra::ParseInteger(text);
    if (n && static_cast<double>(*n) >= lo && static_cast<double>(*n) <= hi) return n;
    why = (n ? "value out of range: " : "not an integer: ") + text;
  }
  engine::Debug::LogError(std::string("Util::") + op + " error!" + why);
  return std::nullopt;
}
}  // namespace

int Util::Int(const ScriptValue& o) {
  // The bounds passed in guarantee that the narrowing cast keeps the value.
  return static_cast<int>(ToInteger(o, INT32_MIN, INT32_MAX, "Int").value_or(0));
}
long long Util::Long(const ScriptValue& o) {
  return ToInteger(o, static_cast<double>(INT64_MIN), static_cast<double>(INT64_MAX), "Long").value_or(0);
}
float Util::Float(const ScriptValue& o) {
  double d = 0;
  if (auto* b = std::get_if<bool>(&o)) {
    d = *b ? 1 : 0;
  } else if (auto* n = std::get_if<double>(&o)) {
    d = *n;
  } else if (auto* s = std::get_if<std::string>(&o)) {
    std::optional<double> v = Kestra::ParseReal(*s);
    if (!v) {
      engine::Debug::LogError("Util::Float error!not a number: " + *s);
      return 0;
    }
    d = *v;
  }
  // Single precision first, as the conversion does (beyond its range: infinity), then two decimals.
  float f = std::isfinite(d) && std::fabs(d) > FLT_MAX ? std::copysign(HUGE_VALF, static_cast<float>(d))
                                                          : static_cast<float>(d);
  // Scales, rounds half to even and scales back: 0.125 becomes 12.5, then 12, then 0.12, while
  // 0.375 becomes 37.5, then 38, then 0.38. Infinity passes through unchanged.
  return static_cast<float>(std::nearbyint(static_cast<double>(f) * 100.0) / 100.0);
}
int Util::Random(int min, int max) { return engine::Random::Range(min, max); }
float Util::Random(float min, float max) { return engine::Random::Range(min, max); }

// Keeps what follows the last underscore: "a_b_12" gives "12", a text without one comes back
// whole, and a trailing one gives an empty text.
std::string Util::Uid(const std::string& uid) {
  size_t p = uid.rfind('_');
  return p == std::string::npos ? uid : uid.substr(p + 1);
}

// Wall-clock milliseconds since the epoch. The value can jump when the system clock is adjusted,
// so it suits timestamps better than measuring intervals.
long long Util::GetTime() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

engine::GameObject* Util::Child(engine::GameObject* go, const std::string& subnode) {
  if (!go) return nullptr;
  engine::Transform* t = go->transform()->Find(subnode);
  return t ? t->gameObject() : nullptr;
}

// Looks subnode up from the parent, which makes it a sibling search. A missing parent is logged, a
// missing sibling just gives null.
engine::GameObject* Util::Peer(engine::GameObject* go, const std::string& subnode) {
  if (!go) return nullptr;
  engine::Transform* p = go->transform()->parent();
  if (!p) {
    engine::Debug::LogError("Util::Peer error!the object has no parent: " + go->name());
    return nullptr;
  }
  engine::Transform* t = p->Find(subnode);
  return t ? t->gameObject() : nullptr;
}

std::string Util::md5(const std::string& source) {
  return engine::Md5Hex(reinterpret_cast<const uint8_t*>(source.data()), source.size());
}

std::string Util::md5file(const std::string& file, std::string* error) {
  // Sends the message to exactly one place, *error or the log, and supplies the empty digest.
  // *error is not touched on success, so a caller that tests it must pass it in empty.
  auto fail = [&](const std::string& why) {
    std::string msg = "md5file() fail, error:" + why;
    if (error)
      *error = msg;
    else
      engine::Debug::LogError(msg);
    return std::string();
  };
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return fail("Could not find file \"" + file + "\"");
  engine::Md5Hasher h;
  std::string why;
  // Feeds the hasher chunk by chunk, so a large file is never held in memory whole.
  if (!ReadChunks(file, [&](const char* p, size_t n) { h.Update(reinterpret_cast<const uint8_t*>(p), n); }, why))
    return fail(why);
  return h.FinishHex();
}

void Util::ClearChild(engine::GameObject* go) {
  if (!go) return;
  engine::Transform* t = go->transform();
  // Goes from the last child to the first, so that a child leaving the list cannot shift the
  // indices still to be visited.
  for (int i = t->childCount() - 1; i >= 0; --i) engine::Object::Destroy(t->GetChild(i)->gameObject());
}

void Util::ClearMemory() {
  engine::GC::Collect();
  // The script heap goes before the asset scan, so that assets only garbage script values held are released
  // as well: the scan is synchronous here, where the engine's own unload would end after this call.
  if (Kestra::ScriptHost* host = Kestra::ScriptHost::Current()) host->CollectGarbage();
  engine::Resources::UnloadUnusedAssets();
}

void Util::AddClick(engine::GameObject* go, std::function<void()> onClick) {
  // An empty function is refused at registration, because invoking it on a click would throw
  // std::bad_function_call.
  if (!onClick) return;
  if (uikit::UIEventListener* listener = uikit::UIEventListener::Get(go))
    listener->onClick.Add([onClick = std::move(onClick)](engine::GameObject*) { onClick(); });
}

void Util::Log(const std::string& str) { engine::Debug::Log(str); }
void Util::LogWarning(const std::string& str) { engine::Debug::LogWarning(str); }
void Util::LogError(const std::string& str) { engine::Debug::LogError(str); }

engine::Component* Util::AddComponent(engine::GameObject* go, const std::string& assembly, const std::string& classname) {
  if (!go) return nullptr;
  return go->AddComponent(assembly + "." + classname);
}

namespace OldPrjAdapter {

std::string UtilEx::md5Data(const std::string& data) { return Util::md5(data); }

std::optional<std::string> UtilEx::readText(const std::string& filepath) {
  std::error_code ec;
  // A missing file counts as empty text, which lets callers tell it from an existing file that
  // could not be read.
  if (!fs::is_regular_file(filepath, ec)) return std::string();
  std::string why;
  std::optional<std::string> bytes = ReadWhole(filepath, why);
  if (!bytes) {
    engine::Debug::LogError("UtilEx::readText error!" + why);
    return std::nullopt;
  }
  return Kestra::TextFromBytes(*bytes);
}

// The result ends in "/", so a file name can be appended directly.
std::string UtilEx::getDataPath() { return DorvFramework::Tools::formatString("{0}/", engine::Application::persistentDataPath()); }

bool UtilEx::writeText(const std::string& filepath, const std::string& text) {
  std::error_code ec;
  fs::path p(filepath);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  // Binary mode writes the text byte for byte, without newline translation.
  std::ofstream out(filepath, std::ios::binary | std::ios::trunc);
  out << text;
  // Flushes before the check, so that errors in writing the buffered text are seen while they can
  // still be returned.
  out.flush();
  if (!out) {
    engine::Debug::LogError("UtilEx::writeText error!cannot write " + filepath);
    return false;
  }
  return true;
}

}  // namespace OldPrjAdapter
}  // namespace Velk

namespace Pellux {

std::optional<engine::Json> PropertyTool::GetObjectWithPropertyPath(const engine::Object* obj, const std::string& path) {
  // A null object yields a JSON null without a log entry, whereas an unregistered type yields
  // nullopt.
  if (!obj) return engine::Json(nullptr);
  const engine::TypeInfo* type = obj->GetType();
  if (!type) {
    engine::Debug::LogError("PropertyTool: the object's type is not registered");
    return std::nullopt;
  }
  std::vector<std::string> segs;
  std::stringstream ss(path);
  // "items.Array.data[2].name" splits into items, Array, data[2] and name. An empty path gives no
  // segments and ends in nullopt.
  for (std::string seg; std::getline(ss, seg, '.');) segs.push_back(seg);
  if (segs.empty()) return std::nullopt;
  const engine::FieldInfo* f = type->FindField(segs[0]);
  if (!f) {
    engine::Debug::LogError("PropertyTool: no field '" + segs[0] + "' on " + type->name);
    return std::nullopt;
  }
  engine::FieldWriter w;
  engine::Json value;
  // Serialises just the first field; the remaining segments are resolved inside that JSON value,
  // not on the object.
  f->write(*obj, value, w);
  for (size_t i = 1; i < segs.size(); ++i) {
    if (segs[i] == "Array" && i + 1 < segs.size()) {
      const std::string& data = segs[i + 1];
      // Anything other than an index after "Array" ends the walk and returns the value reached so
      // far.
      if (data.rfind("data[", 0) != 0) return value;
      size_t close = data.find(']');
      size_t index = 0;
      try {
        // Digits start at position 5, after "data[": in "data[2]" the bracket closes at 6, so one
        // character is parsed. stoul throws on text without a number, hence the catch.
        index = std::stoul(data.substr(5, close == std::string::npos ? std::string::npos : close - 5));
      } catch (...) {
        engine::Debug::LogError("PropertyTool: bad index in '" + data + "'");
        return std::nullopt;
      }
      if (!value.is_array() || index >= value.size()) return engine::Json(nullptr);
      // A new Json is built from the element before value, which owns that element, is
      // overwritten.
      value = engine::Json(value[index]);
      // Skips the data[N] segment, which was consumed together with "Array".
      ++i;
      continue;
    }
    if (!value.is_object() || !value.contains(segs[i])) {
      engine::Debug::LogError("PropertyTool: no field '" + segs[i] + "' in " + path);
      return std::nullopt;
    }
    value = engine::Json(value[segs[i]]);
  }
  return value;
}

}  // namespace Pellux
