#include "assets/BundleFileInfo.h"

#include "assets/BundleFileInfoFormat.h"
#include "core/Logging.h"

namespace Kestra {
namespace {

std::unique_ptr<BundleFileInfo> Fail(const std::string& message, std::string* error) {
  LogSystem::GetLogger("AssetManager").LogError(message);
  if (error) *error = message;
  return nullptr;
}

}  // namespace

std::unique_ptr<BundleFileInfo> BundleFileInfo::FromBytes(std::span<const std::uint8_t> data, std::string* error) {
  std::vector<Data> records;
  std::string reason;
  if (!BundleFileInfoFormat::Read(data, records, reason)) return Fail("BundleFileInfo error!" + reason, error);
  return FromRecords(std::move(records), error);
}

std::unique_ptr<BundleFileInfo> BundleFileInfo::FromRecords(std::vector<Data> infoDatas, std::string* error) {
  std::unique_ptr<BundleFileInfo> info(new BundleFileInfo());
  info->m_datas.reserve(infoDatas.size());
  for (Data& d : infoDatas) {
    std::string name = d.bundleName;
    if (!info->m_datas.try_emplace(name, std::move(d)).second)
      return Fail("BundleFileInfo error!repeated bundle name=" + name, error);
  }
  if (error) error->clear();
  return info;
}

const BundleFileInfo::Data* BundleFileInfo::Find(std::string_view bundleName) const {
  auto it = m_datas.find(bundleName);
  return it == m_datas.end() ? nullptr : &it->second;
}

std::int32_t BundleFileInfo::GetSize(std::string_view bundleName) const {
  const Data* d = Find(bundleName);
  return d ? d->size : 0;
}

const std::string& BundleFileInfo::GetMd5(std::string_view bundleName) const {
  static const std::string kNone;
  const Data* d = Find(bundleName);
  return d ? d->md5 : kNone;
}

}  // namespace Kestra
