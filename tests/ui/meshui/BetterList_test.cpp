/*
 * Pins down how the list manages its storage and its items: growth, bounds, editing, trimming,
 * sorting and iteration. Size and capacity are checked apart, since slots past the size may hold
 * leftovers that buffer() shows and indexing refuses. Two small helpers build a list from literals
 * and copy its counted items into a vector for comparison.
 */
#include "ui/meshui/BetterList.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Pellux::BetterList;

std::vector<int> Items(const BetterList<int>& l) {
  std::vector<int> out;
  for (int v : l) out.push_back(v);
  return out;
}

BetterList<int> Of(std::initializer_list<int> items) {
  BetterList<int> l;
  for (int v : items) l.Add(v);
  return l;
}

// Growth by Add doubles from 32; growth by Resize doubles from 16 at least once, until it fits.
TEST(BetterList, GrowsByDoubling) {
  BetterList<int> l;
  EXPECT_EQ(l.buffer(), nullptr);
  EXPECT_EQ(l.capacity(), 0);
  for (int i = 0; i < 32; ++i) l.Add(i);
  EXPECT_EQ(l.capacity(), 32);
  l.Add(32);
  EXPECT_EQ(l.capacity(), 64);
  EXPECT_EQ(l.size(), 33);
  EXPECT_EQ(l[32], 32);
  EXPECT_EQ(l[0], 0);

  BetterList<int> r;
  r.Resize(10);
  // Sixteen would hold 10 items, yet the first doubling always happens, giving 32. Resize(100)
  // further down goes 16, 32, 64, 128.
  EXPECT_EQ(r.capacity(), 32);
  EXPECT_EQ(r.size(), 10);
  r[9] = 7;
  r.Resize(40);
  EXPECT_EQ(r.capacity(), 64);
  EXPECT_EQ(r[9], 7) << "the items are kept";
  r.Resize(3);
  EXPECT_EQ(r.capacity(), 64) << "shrinking only lowers the size";
  r.Resize(9);
  // Slot 8 was counted by Resize(10) but never written, so it reads 0; the 7 sits in slot 9, one
  // past the new items.
  EXPECT_EQ(r[8], 0) << "newly counted slots keep what they held";
  BetterList<int> big;
  big.Resize(100);
  EXPECT_EQ(big.capacity(), 128);

  // Adding the list's own item while it grows.
  BetterList<std::string> own;
  for (int i = 0; i < 32; ++i) own.Add("item " + std::to_string(i));
  // The list is full at 32, so Insert has to grow while its argument refers to an item of the
  // list, and the shift moves that item too. The value must survive both: "item 2" lands at 1 and
  // "item 1" moves to 2.
  own.Insert(1, own[2]);
  EXPECT_EQ(own.capacity(), 64);
  EXPECT_EQ(own[1], "item 2");
  EXPECT_EQ(own[2], "item 1");
  while (own.size() < 64) own.Add("more");
  own.Add(own[0]);
  EXPECT_EQ(own.capacity(), 128);
  EXPECT_EQ(own[64], "item 0");

  l.Clear();
  EXPECT_EQ(l.size(), 0);
  EXPECT_EQ(l.capacity(), 64) << "Clear keeps the storage";
  l.Release();
  EXPECT_EQ(l.buffer(), nullptr);
}

// Indexing is bounded by the items in use, not by the storage: the leftovers past them stay unreachable.
TEST(BetterList, IndexingIsBoundedBySize) {
  BetterList<int> l = Of({1, 2, 3});
  EXPECT_EQ(l.capacity(), 32);
  EXPECT_THROW(l[3], std::out_of_range);
  EXPECT_THROW(l[-1], std::out_of_range);
  // Slot 31 is inside the storage of 32, but only 3 items are in use.
  EXPECT_THROW(l[31], std::out_of_range);
  const BetterList<int>& c = l;
  EXPECT_THROW(c[3], std::out_of_range);
  BetterList<int> empty;
  EXPECT_THROW(empty[0], std::out_of_range);
  l.Clear();
  EXPECT_THROW(l[0], std::out_of_range) << "cleared items are leftovers";
}

TEST(BetterList, InsertRemoveAndPop) {
  struct Case {
    const char* what;
    std::vector<int> start;
    int index;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"front", {1, 2, 3}, 0, {9, 1, 2, 3}},
      {"middle", {1, 2, 3}, 1, {1, 9, 2, 3}},
      {"at size appends", {1, 2, 3}, 3, {1, 2, 3, 9}},
      {"negative appends", {1, 2, 3}, -1, {1, 2, 3, 9}},
      {"far past appends", {1, 2}, 100, {1, 2, 9}},
      {"into empty", {}, 0, {9}},
  };
  for (const Case& c : cases) {
    BetterList<int> l;
    for (int v : c.start) l.Add(v);
    // An index below 0 or past the size appends instead of throwing, so no gap is left.
    l.Insert(c.index, 9);
    EXPECT_EQ(Items(l), c.expected) << c.what;
  }

  BetterList<int> l = Of({5, 7, 5, 8});
  EXPECT_TRUE(l.Remove(5));
  EXPECT_EQ(Items(l), (std::vector<int>{7, 5, 8})) << "only the first occurrence";
  // Read through buffer(), as l[3] would throw with the size now 3.
  EXPECT_EQ(l.buffer()[3], 0) << "the freed slot takes the default value";
  EXPECT_FALSE(l.Remove(42));
  EXPECT_TRUE(l.Contains(8));
  EXPECT_EQ(l.IndexOf(8), 2);
  EXPECT_EQ(l.IndexOf(42), -1);
  // Indexes outside the list are ignored here, where operator[] would throw.
  l.RemoveAt(5);
  l.RemoveAt(-1);
  EXPECT_EQ(l.size(), 3);
  l.RemoveAt(0);
  EXPECT_EQ(Items(l), (std::vector<int>{5, 8}));
  EXPECT_EQ(l.Pop(), 8);
  EXPECT_EQ(l.Pop(), 5);
  // Popping an empty list gives the default value, so the result alone can't tell it from a stored
  // 0.
  EXPECT_EQ(l.Pop(), 0);
  BetterList<int> none;
  EXPECT_FALSE(none.Remove(1));
  EXPECT_FALSE(none.Contains(0));
  EXPECT_EQ(none.Pop(), 0);
}

// ToArray trims and gives the storage itself, which the list keeps.
TEST(BetterList, ToArrayTrimsAndHandsTheStorage) {
  BetterList<int> empty;
  EXPECT_EQ(empty.ToArray(), nullptr);
  BetterList<int> l = Of({1, 2, 3, 4, 5});
  EXPECT_EQ(l.capacity(), 32);
  int* array = l.ToArray();
  EXPECT_EQ(l.capacity(), 5);
  EXPECT_EQ(array, l.buffer());
  EXPECT_EQ(array[4], 5);
  l.Clear();
  // With no items left, Trim gives up the storage altogether and the buffer is null again.
  l.Trim();
  EXPECT_EQ(l.buffer(), nullptr);
}

TEST(BetterList, SortIsStable) {
  BetterList<int> l = Of({3, 1, 2});
  l.Sort([](int a, int b) { return a - b; });
  EXPECT_EQ(Items(l), (std::vector<int>{1, 2, 3}));

  struct Item {
    int key = 0;
    std::string tag;
    bool operator==(const Item&) const = default;
  };
  BetterList<Item> items;
  // Sorted by key, then in the order added: d for 0, b and e for 1, a, c and f for 2.
  for (Item it : {Item{2, "a"}, Item{1, "b"}, Item{2, "c"}, Item{0, "d"}, Item{1, "e"}, Item{2, "f"}}) items.Add(it);
  items.Sort([](const Item& a, const Item& b) { return a.key - b.key; });
  std::string order;
  for (const Item& it : items) order += it.tag;
  EXPECT_EQ(order, "dbeacf") << "equal keys keep their order";

  BetterList<int> one = Of({4});
  one.Sort([](int a, int b) { return a - b; });
  EXPECT_EQ(Items(one), std::vector<int>{4});
  BetterList<int> reversed;
  for (int i = 40; i > 0; --i) reversed.Add(i);
  reversed.Sort([](int a, int b) { return a - b; });
  for (int i = 0; i < 40; ++i) EXPECT_EQ(reversed[i], i + 1);
}

// The walk reads the list at every step: items added during it are visited, a Clear ends it.
TEST(BetterList, WalkSeesChangesMadeDuringIt) {
  BetterList<int> l = Of({1, 2});
  std::vector<int> seen;
  for (int v : l) {
    seen.push_back(v);
    // Visiting 1 adds 3, 2 adds 4 and 3 adds 5; 4 and 5 add nothing, so the walk ends. v is a copy
    // and stays valid while the list changes.
    if (v < 4) l.Add(v + 2);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
  seen.clear();
  for (int v : l) {
    seen.push_back(v);
    l.Clear();
  }
  EXPECT_EQ(seen, std::vector<int>{1});
  BetterList<int> none;
  for (int v : none) seen.push_back(v);
  EXPECT_EQ(seen.size(), 1u);
}

}  // namespace
