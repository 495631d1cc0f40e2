/*
 * Reads packaged files by logical path. The queries share one static State, which StartUp fills at
 * the first need and which stays until Reset. A read turns the logical path into a stored one,
 * then pulls the bytes from a package stream, starting at the map's byte offset.
 */
#include "assets/StreamingAssets.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <utility>

#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/JsonText.h"
#include "engine/platform/PackageReader.h"

namespace Kestra {

namespace {

// haveMap says that a package reader existed at start-up, not that the map file was good: with a
// missing or malformed file it stays true and data keeps its defaults.
struct State {
  bool started = false;
  bool haveMap = false;
  StreamingAssets::Data data;
};
State& state() {
  static State s;
  return s;
}

std::string Slashes(std::string p) {
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

std::string Ascii(const std::vector<uint8_t>& bytes) {
  std::string s;
  s.reserve(bytes.size());
  for (uint8_t b : bytes) s += b < 0x80 ? static_cast<char>(b) : '?';
  return s;
}

// Reads a whole packaged file from the given offset. Streams may hand out fewer bytes than asked, so skip
// and read go on until every byte is there. A stream that ends before its length, or a file shorter than
// the offset, is an error: the caller gets nullopt rather than a shorter file.
std::optional<std::vector<uint8_t>> ReadPackaged(const std::string& path, int64_t offset) {
  engine::PackageReader* reader = engine::PackageReader::Current();
  if (!reader) return std::nullopt;
  std::unique_ptr<engine::PackageStream> in = reader->open(path);
  if (!in) return std::nullopt;
  // Every failure after the open goes through here, so the stream is closed on those paths too.
  auto fail = [&](const std::string& why) {
    in->close();
    engine::Debug::LogError("StreamingAssets: " + path + " " + why);
    return std::nullopt;
  };
  // Taken before anything is skipped or read, because it stands for the full length and fixes the
  // buffer size below.
  int64_t size = in->available();
  if (offset < 0) offset = 0;
  if (offset > size)
    return fail("is " + std::to_string(size) + " bytes, shorter than its offset " + std::to_string(offset));
  // With offset 10 and a stream that skips at most 4, left goes 10, 6, 2, 0. A skip of nothing
  // must end the loop, or it would spin forever.
  for (int64_t left = offset; left > 0;) {
    int64_t skipped = in->skip(left);
    if (skipped <= 0) return fail("stopped skipping at " + std::to_string(offset - left) + " of " + std::to_string(offset) + " bytes");
    left -= skipped;
  }
  // A file exactly as long as the offset gives an empty vector, which is a success and not
  // nullopt.
  std::vector<uint8_t> bytes(static_cast<size_t>(size - offset));
  size_t got = 0;
  while (got < bytes.size()) {
    size_t left = bytes.size() - got;
    // The cap of 1 GiB per read keeps the count within int; a larger file just takes more rounds.
    int n = in->read(bytes.data() + got, static_cast<int>(std::min<size_t>(left, 1u << 30)));
    if (n <= 0)
      return fail("ended after " + std::to_string(got) + " of " + std::to_string(bytes.size()) + " bytes");
    got += static_cast<size_t>(n);
  }
  in->close();
  return bytes;
}

void StartUp() {
  State& s = state();
  if (s.started) return;
  // Set before the work, so a start that fails is not tried again, or logged again, until Reset.
  s.started = true;
  if (!engine::PackageReader::Current()) {
    engine::Debug::LogError("Can not get assetManager.");
    return;
  }
  s.haveMap = true;
  s.data = StreamingAssets::Data{};
  std::string text;
  // Read from offset 0, since the byte offset for the other files is only known once this text is
  // parsed.
  if (auto bytes = ReadPackaged(StreamingAssets::kMapFileName, 0)) text = Ascii(*bytes);
  if (text.empty()) return;
  std::string error;
  if (!StreamingAssets::Data::Parse(text, s.data, error))
    engine::Debug::LogError(std::string("StreamingAssets: ") + StreamingAssets::kMapFileName + " is not a path map: " +
                            error);
}

// The stored path of a logical one; nullopt when the map is on and does not have it.
std::optional<std::string> Stored(const std::string& path) {
  StreamingAssets::Data* d = nullptr;
  StartUp();
  if (state().haveMap) d = &state().data;
  std::string p = Slashes(path);
  // Without a usable map the path, with its slashes turned, is its own stored path.
  if (!d || !d->usePathMap) return p;
  if (const std::string* v = d->Find(p)) return *v;
  return std::nullopt;
}

}  // namespace

using Data = StreamingAssets::Data;

bool Data::Parse(const std::string& text, Data& out, std::string& error) {
  out = Data{};
  nlohmann::json j;
  if (!engine::ParseJsonObjectText(text, j, error)) return false;
  try {
    if (j.contains("usePathMap")) out.usePathMap = j["usePathMap"].get<bool>();
    if (j.contains("byteOffset")) {
      // A value such as 3.5 is refused, and so is 3000000000, which does not fit a 32-bit int.
      if (!j["byteOffset"].is_number_integer() || !std::in_range<int>(j["byteOffset"].get<long long>()))
        throw std::runtime_error("\"byteOffset\" is not an integer");
      out.byteOffset = j["byteOffset"].get<int>();
    }
    if (j.contains("_pathMapKeys")) out._pathMapKeys = j["_pathMapKeys"].get<std::vector<std::string>>();
    if (j.contains("_pathMapValues")) out._pathMapValues = j["_pathMapValues"].get<std::vector<std::string>>();
    out.OnAfterDeserialize();
  } catch (const std::exception& ex) {
    error = ex.what();
    // The throw may come after some fields were filled, so the partial result is wiped.
    out = Data{};
    return false;
  }
  return true;
}

// A repeated key keeps its first position and takes the last value: keys a, b, a with values 1, 2,
// 3 give (a, 3), (b, 2). The index holds positions, which stay valid while the vector grows.
void Data::OnAfterDeserialize() {
  pathMap.clear();
  index_.clear();
  size_t n = std::min(_pathMapKeys.size(), _pathMapValues.size());
  for (size_t i = 0; i < n; ++i) {
    auto [it, fresh] = index_.emplace(_pathMapKeys[i], pathMap.size());
    if (fresh)
      pathMap.emplace_back(_pathMapKeys[i], _pathMapValues[i]);
    else
      pathMap[it->second].second = _pathMapValues[i];
  }
  _pathMapKeys.clear();
  _pathMapValues.clear();
}

void Data::OnBeforeSerialize() {
  _pathMapKeys.clear();
  _pathMapValues.clear();
  for (auto& [k, v] : pathMap) {
    _pathMapKeys.push_back(k);
    _pathMapValues.push_back(v);
  }
}

// The result points into pathMap, so it must not be kept across a rebuild of the map or a Reset.
const std::string* Data::Find(const std::string& key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &pathMap[it->second].second;
}

StreamingAssets::Data* StreamingAssets::Map() {
  StartUp();
  return state().haveMap ? &state().data : nullptr;
}

bool StreamingAssets::Existed(const std::string& path) {
  Data* d = Map();
  return d && d->Find(Slashes(path)) != nullptr;
}

std::optional<std::vector<uint8_t>> StreamingAssets::ReadAllBytes(const std::string& path) {
  auto stored = Stored(path);
  if (!stored || !state().haveMap) return std::nullopt;
  return ReadPackaged(*stored, state().data.byteOffset);
}

std::string StreamingAssets::ReadAllText(const std::string& path) {
  auto bytes = ReadAllBytes(path);
  return bytes ? Ascii(*bytes) : std::string();
}

// Only builds the path; whether a file is there is not checked. A path the active map lacks gives
// "".
std::string StreamingAssets::GetPhysicPath(const std::string& path) {
  auto stored = Stored(path);
  if (!stored) return "";
  return engine::Application::streamingAssetsPath() + "/" + *stored;
}

std::string StreamingAssets::FindFileStartWith(const std::string& prefix) {
  Data* d = Map();
  if (!d) return "";
  std::string p = Slashes(prefix);
  // A key shorter than the prefix does not match, while an empty prefix matches the first key.
  for (auto& [k, v] : d->pathMap)
    if (k.compare(0, p.size(), p) == 0) return k;
  return "";
}

std::vector<std::string> StreamingAssets::FindFilesStartWith(const std::string& prefix) {
  std::vector<std::string> found;
  Data* d = Map();
  if (!d) return found;
  std::string p = Slashes(prefix);
  for (auto& [k, v] : d->pathMap)
    if (k.compare(0, p.size(), p) == 0) found.push_back(k);
  return found;
}

int StreamingAssets::FileByteOffset() {
  Data* d = Map();
  return d ? d->byteOffset : 0;
}

void StreamingAssets::Reset() { state() = State{}; }

}  // namespace Kestra
