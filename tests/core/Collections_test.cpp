/*
 * Checks a priority queue, a dictionary stored as two lists, and a runner that spreads repeated
 * passes over frames. The queue is compared with a plain vector that is searched for its maximum.
 * The dictionary is rebuilt from its lists and sent through the engine's field writer and reader.
 * The runner's tests advance a clock of 0.25 s a frame and record the frame in which each item was
 * handled, so waits are checked as frame counts. The routine they pass in calls back through the
 * fixture's perform pointer, which each test sets before it runs any frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "core/IntervalPerform.h"
#include "core/PriorityQueue.h"
#include "core/SerializableDictionary.h"
#include "support/EngineFixture.h"

namespace {

using Kestra::PriorityQueue;

std::vector<int> PopAll(PriorityQueue<int>& q) {
  std::vector<int> out;
  while (q.Count() > 0) out.push_back(q.Pop());
  return out;
}

TEST(PriorityQueueTest, PopsInPriorityOrder) {
  PriorityQueue<int> q;
  for (int v : {5, 1, 9, 7}) q.Push(v);
  EXPECT_EQ(q.Top(), 9);
  EXPECT_EQ(PopAll(q), (std::vector<int>{9, 7, 5, 1}));

  // A positive result means that a leaves before b. Comparing 1 with 9 gives 9 - 1 = 8, so 1 comes
  // out first.
  PriorityQueue<int> minFirst([](const int& a, const int& b) { return b - a; });
  for (int v : {5, 1, 9, 7}) minFirst.Push(v);
  EXPECT_EQ(PopAll(minFirst), (std::vector<int>{1, 5, 7, 9}));
}

TEST(PriorityQueueTest, MatchesASortAcrossGrowthAndInterleavedPops) {
  // The fixed seed makes a failing step repeat on the next run.
  std::mt19937 rng(7);
  // Starting capacities of 0 and 1 force growth from the smallest sizes.
  for (int capacity : {0, 1, 16}) {
    PriorityQueue<int> q(capacity);
    std::vector<int> model;
    for (int step = 0; step < 2000; ++step) {
      // About two steps in three push, so the queue grows by several hundred items while pops keep
      // interrupting it. An empty model must push, since Pop would throw.
      if (model.empty() || rng() % 3 != 0) {
        // Only 100 different values over 2000 steps, so equal priorities are common. Ints of equal
        // value can't be told apart, and erasing either one from the model is right.
        int v = static_cast<int>(rng() % 100);
        q.Push(v);
        model.push_back(v);
      } else {
        auto it = std::max_element(model.begin(), model.end());
        ASSERT_EQ(q.Pop(), *it) << "capacity " << capacity << " step " << step;
        model.erase(it);
      }
      ASSERT_EQ(q.Count(), static_cast<int>(model.size()));
    }
    std::vector<int> stored(q.begin(), q.end());
    // Iteration promises the elements but not their priority order, so both sides are sorted
    // before comparing.
    std::sort(stored.begin(), stored.end());
    std::sort(model.begin(), model.end());
    EXPECT_EQ(stored, model) << "enumeration yields the stored elements";
  }
}

TEST(PriorityQueueTest, EmptyQueueThrowsAndClearEmpties) {
  PriorityQueue<int> q(0);
  // EXPECT_THROW checks only the type, so the message needs a try block.
  try {
    q.Top();
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "The PriorityQueue is empty.");
  }
  EXPECT_THROW(q.Pop(), std::logic_error);
  q.Push(3);
  q.Push(4);
  q.Clear();
  EXPECT_EQ(q.Count(), 0);
  EXPECT_THROW(q.Top(), std::logic_error);
}

TEST(SerializableDictionaryTest, ListsRebuildTheEntries) {
  Pellux::IntIntSerializeDic d;
  d._keys = {1, 2, 3};
  // One value fewer than there are keys: key 3 has no partner and is dropped, and the call still
  // succeeds.
  d._values = {10, 20};
  EXPECT_TRUE(d.OnAfterDeserialize());
  EXPECT_EQ(d.size(), 2u);
  EXPECT_EQ(d.at(2), 20);
  EXPECT_TRUE(d._keys.empty());
  EXPECT_TRUE(d._values.empty());

  d.OnBeforeSerialize();
  EXPECT_EQ(d._keys.size(), 2u);
  // Pairs are matched by index, so the test doesn't depend on the order in which the dictionary
  // lists its keys.
  for (size_t i = 0; i < d._keys.size(); ++i) EXPECT_EQ(d.at(d._keys[i]), d._values[i]);

  Kestra::SerializableDictionary<std::string, int> dup;
  dup._keys = {"a", "b", "a", "c"};
  dup._values = {1, 2, 3, 4};
  // The rebuild stops at the second "a": a and b are already in, while c comes later and is never
  // reached.
  EXPECT_FALSE(dup.OnAfterDeserialize());
  EXPECT_EQ(dup.size(), 2u) << "the pairs from the repeated key on are not added";
  EXPECT_FALSE(dup.count("c"));
}

TEST(SerializableDictionaryTest, StoredByTheEngineAsTwoLists) {
  Kestra::SerializableDictionary<std::string, int> d;
  d["x"] = 1;
  d["y"] = 2;
  engine::FieldWriter w;
  engine::Json j = engine::FieldTraits<decltype(d)>::Write(d, w);
  ASSERT_TRUE(j.contains("_keys"));
  EXPECT_EQ(j["_keys"].size(), 2u);
  Kestra::SerializableDictionary<std::string, int> back;
  engine::FieldReader r;
  ASSERT_TRUE(engine::FieldTraits<decltype(back)>::Read(j, back, r)) << r.error;
  EXPECT_EQ(back, d);
  // The repeated key that makes OnAfterDeserialize fail must make the engine's read fail as well.
  engine::Json bad = {{"_keys", {"a", "a"}}, {"_values", {1, 2}}};
  EXPECT_FALSE(engine::FieldTraits<decltype(back)>::Read(bad, back, r));
}

// ---- IntervalPerform ----

class IntervalPerformTest : public kestra_test::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Four frames make one second, and all the frame counts below rest on this.
    clock().set_step(0.25);
    Frames(1);
  }
  // Frame numbers (from the start) at which each item was handled.
  std::vector<long long> handledAt;
  std::vector<int> items = {1, 2, 3, 4, 5, 6, 7};
  // The caller must store the result in perform before running frames, because the pass routine
  // calls OnStepPerform through that pointer. Handled frames are counted from this call, so the
  // first one is frame 1.
  std::unique_ptr<Pellux::IntervalPerform<int>> Make(float interval, uint32_t perFrame) {
    start = eng().frame();
    auto p = std::make_unique<Pellux::IntervalPerform<int>>(
        interval, perFrame,
        [this]() -> engine::Routine {
          for (int item : items)
            if (perform->OnStepPerform(item)) co_await engine::NextFrame{};
        },
        [this](int) { handledAt.push_back(eng().frame() - start); });
    return p;
  }
  Pellux::IntervalPerform<int>* perform = nullptr;
  long long start = 0;
};

TEST_F(IntervalPerformTest, SpreadsAPassOverFramesThenWaitsTheInterval) {
  auto p = Make(1.0f, 3);
  perform = p.get();
  Frames(4);
  // Three items a frame: items 1 to 3 in frame 1, 4 to 6 in frame 2, and the last one in frame 3.
  EXPECT_EQ(handledAt, (std::vector<long long>{1, 1, 1, 2, 2, 2, 3}));
  handledAt.clear();
  Frames(8);
  ASSERT_EQ(handledAt.size(), 7u);
  // The pass ended in frame 3 and 1 s is four frames, so frame 7 is the earliest start.
  EXPECT_GE(handledAt[0], 7) << "the next pass comes after the 1 s wait";
  p->Dispose();
  handledAt.clear();
  Frames(10);
  EXPECT_TRUE(handledAt.empty());
}

// The pass is a routine of its own: disposing in the middle of one stops it too, so that it never calls
// back into an owner that is going away.
TEST_F(IntervalPerformTest, DisposeInTheMiddleOfAPassStopsThePass) {
  auto p = Make(1.0f, 3);
  perform = p.get();
  Frames(2);
  // Six of the seven items are done, so a pass that survived the reset would show up as a seventh.
  ASSERT_EQ(handledAt.size(), 6u);
  p.reset();
  Frames(3);
  EXPECT_EQ(handledAt.size(), 6u);
}

TEST_F(IntervalPerformTest, NoLimitRunsAWholePassInOneFrame) {
  auto p = Make(0.5f, 0);
  perform = p.get();
  Frames(2);
  // A limit of 0 means no limit, so all seven items carry frame 1.
  EXPECT_EQ(handledAt, std::vector<long long>(7, 1));
}

TEST_F(IntervalPerformTest, PauseHoldsTheNextPassAndResumeStartsAFreshOne) {
  auto p = Make(0.5f, 0);
  perform = p.get();
  Frames(2);
  p->Pause();
  handledAt.clear();
  Frames(6);
  EXPECT_TRUE(handledAt.empty());
  p->Resume();
  Frames(2);
  EXPECT_EQ(handledAt.size(), 7u);
}

// The frames at which a pass began: those of every seventh handled item, the first of a pass.
std::vector<long long> PassStarts(const std::vector<long long>& handledAt) {
  std::vector<long long> out;
  // Stepping by seven is right only if every earlier pass handled all its items.
  for (size_t i = 0; i < handledAt.size(); i += 7) out.push_back(handledAt[i]);
  return out;
}

TEST_F(IntervalPerformTest, ChangingTheIntervalReplacesTheWait) {
  auto p = Make(0.5f, 0);
  perform = p.get();
  // The value equals the one given at construction, so no change is logged.
  p->SetInterval(0.5f);
  EXPECT_FALSE(log_->Contains("new wait===="));
  Frames(2);  // the first pass ran, the 0.5 s wait (2 frames of 0.25 s) is under way
  p->SetInterval(2.0f);
  EXPECT_TRUE(log_->Contains("new wait====2"));
  EXPECT_EQ(p->Interval(), 2.0f);
  Frames(30);
  auto starts = PassStarts(handledAt);
  ASSERT_GE(starts.size(), 4u);
  EXPECT_LE(starts[1] - starts[0], 3) << "the wait under way keeps its 0.5 s";
  for (size_t i = 2; i < starts.size(); ++i)
    EXPECT_EQ(starts[i] - starts[i - 1], 9) << "later passes wait 2 s (8 frames) after the pass's frame";
  p->SetInterval(2.0f);
  EXPECT_EQ(log_->Count("new wait===="), 1) << "the same value again changes nothing";
  p->SetPerformPerFrame(2);
  EXPECT_EQ(p->PerformPerFrame(), 2u);
}

TEST_F(IntervalPerformTest, AStepThatThrowsIsLoggedWithTheNameAndEndsTheLoop) {
  int calls = 0;
  // The routine names p while p is still being constructed. This relies on the first pass starting
  // in a later frame and not in the constructor.
  Pellux::IntervalPerform<int> p(
      0.25f, 0,
      [&]() -> engine::Routine {
        for (int item : items) p.OnStepPerform(item);
        co_return;
      },
      [&](int item) {
        ++calls;
        if (item == 3) throw std::runtime_error("item three");
      },
      "MeshUI");
  Frames(10);
  EXPECT_EQ(calls, 3) << "the pass stopped at the item that threw, and no pass followed";
  EXPECT_TRUE(log_->Contains("MeshUI error!step failed, the loop ends: std::runtime_error: item three"));
  EXPECT_EQ(p.Name(), "MeshUI");
  log_->Clear();  // the scheduler's own report of the ended routine
}

TEST_F(IntervalPerformTest, DestroyingItStopsTheLoop) {
  auto p = Make(0.25f, 0);
  perform = p.get();
  Frames(2);
  ASSERT_EQ(handledAt, std::vector<long long>(7, 1)) << "the loop ran a whole pass before it was destroyed";
  p.reset();
  perform = nullptr;
  handledAt.clear();
  Frames(4);
  EXPECT_TRUE(handledAt.empty());
}

}  // namespace
