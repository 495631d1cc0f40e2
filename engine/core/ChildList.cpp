#include "engine/core/ChildList.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

ChildList::~ChildList() { clear(); }

const std::vector<ChildList::Owned>& ChildList::items() const {
  if (holes_) Compact();
  return items_;
}

void ChildList::Compact() const {
  std::size_t out = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i]) continue;
    if (out != i) items_[out] = std::move(items_[i]);
    items_[out]->slot_ = out;
    ++out;
  }
  items_.resize(out);
  holes_ = 0;
}

void ChildList::push_back(Owned go) {
  // Amortised: a pass over the list pays for at least as many takes as it has objects.
  if (holes_ > size()) Compact();
  go->slot_ = items_.size();
  items_.push_back(std::move(go));
}

std::size_t ChildList::indexOf(const GameObject* go) const {
  const std::vector<Owned>& list = items();
  const std::size_t slot = go->slot_;
  return slot < list.size() && list[slot].get() == go ? slot : npos;
}

ChildList::Owned ChildList::take(const GameObject* go) {
  const std::size_t slot = go->slot_;
  if (slot >= items_.size() || items_[slot].get() != go) return nullptr;
  Owned out = std::move(items_[slot]);
  if (slot + 1 == items_.size()) {
    items_.pop_back();
    while (!items_.empty() && !items_.back()) {
      items_.pop_back();
      --holes_;
    }
  } else {
    ++holes_;
  }
  return out;
}

void ChildList::insert(std::size_t index, Owned go) {
  if (holes_) Compact();
  index = std::min(index, items_.size());
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(go));
  for (std::size_t i = index; i < items_.size(); ++i) items_[i]->slot_ = i;
}

void ChildList::clear() {
  // Moved out first: a destructor that looks at the list sees it empty, as the vector's clear left it.
  std::vector<Owned> items = std::move(items_);
  items_.clear();
  holes_ = 0;
  for (auto& item : items) item.reset();
}

}  // namespace engine
