/*
 * Builds a lookup from bundle name to size and md5. FromBytes decodes the bytes and passes the
 * records to FromRecords, which fills the hash table and refuses repeated names. Find walks the
 * same probe path as the filling loop, so both must step through the slots alike. Records and
 * table do not change once the object is handed out.
 */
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
  // At most half of the slots get used, so a probe always reaches an empty one and ends. 10
  // records take 32 slots, as 16 is less than 20.
  std::size_t slots = 16;
  while (slots < infoDatas.size() * 2) slots *= 2;
  info->m_slots.assign(slots, 0);
  const std::size_t mask = slots - 1;
  for (std::size_t i = 0; i < infoDatas.size(); ++i) {
    const std::string& name = infoDatas[i].bundleName;
    std::size_t slot = HashOf(name) & mask;
    for (; info->m_slots[slot] != 0; slot = (slot + 1) & mask) {
      if (infoDatas[info->m_slots[slot] - 1].bundleName == name)
        return Fail("BundleFileInfo error!repeated bundle name=" + name, error);
    }
    info->m_slots[slot] = static_cast<std::uint32_t>(i + 1);
  }
  info->m_datas = std::move(infoDatas);
  if (error) error->clear();
  return info;
}

const BundleFileInfo::Data* BundleFileInfo::Find(std::string_view bundleName) const {
  if (m_slots.empty()) return nullptr;
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t slot = HashOf(bundleName) & mask; m_slots[slot] != 0; slot = (slot + 1) & mask) {
    const Data& d = m_datas[m_slots[slot] - 1];
    if (d.bundleName == bundleName) return &d;
  }
  return nullptr;
}

std::int32_t BundleFileInfo::GetSize(std::string_view bundleName) const {
  const Data* d = Find(bundleName);
  return d ? d->size : 0;
}

const std::string& BundleFileInfo::GetMd5(std::string_view bundleName) const {
  // The returned reference must outlive the call, hence a static empty string; a reference to a
  // record's md5 lasts as long as this object.
  static const std::string kNone;
  const Data* d = Find(bundleName);
  return d ? d->md5 : kNone;
}

}  // namespace Kestra
