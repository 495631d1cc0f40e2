/*
 * Checks Task, which owns one callable, and TaskList, which runs tasks in order and then lets them
 * go. The use count of a shared_ptr held in the captures tells when a callable was really
 * destroyed.
 */
#include "core/Task.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Kestra::Task;
using Kestra::TaskList;

TEST(TaskTest, CallsAndReleasesEveryKindOfCallable) {
  int calls = 0;
  auto alive = std::make_shared<int>(0);
  std::vector<Task> tasks;
  tasks.emplace_back([&calls] { ++calls; });                                  // trivial, inline
  tasks.emplace_back([&calls, s = std::string(40, 'x')] { calls += s.size() == 40; });  // inline with a destructor
  tasks.emplace_back([&calls, alive, big = std::array<char, 200>{}] { calls += big.size() == 200; });  // heap
  tasks.emplace_back(std::function<void()>([&calls] { ++calls; }));
  tasks.emplace_back(+[] {});
  for (int i = 0; i < 50; ++i) tasks.emplace_back([&calls, alive] { ++calls; });  // moved on growth
  // The local pointer, tasks[2] and the 50 from the loop make 52; a higher count would mean that
  // growth left copies behind.
  EXPECT_EQ(alive.use_count(), 52);
  for (auto& t : tasks) t();
  // The first four tasks add one each, the function pointer adds nothing and the loop adds 50.
  EXPECT_EQ(calls, 54);
  Task moved = std::move(tasks[2]);
  EXPECT_FALSE(tasks[2]);
  moved();
  EXPECT_EQ(calls, 55);
  // Released as the scheduler releases what it ran: what holds anything lets it go and is empty.
  tasks[5].Release();
  EXPECT_EQ(alive.use_count(), 51);
  EXPECT_FALSE(tasks[5]);
  tasks[0].Release();
  EXPECT_TRUE(tasks[0]) << "a trivial task has nothing to let go of";
  tasks.clear();
  // What remains is the local pointer and moved, which had left the vector before it was cleared.
  EXPECT_EQ(alive.use_count(), 2);
  moved.Reset();
  EXPECT_EQ(alive.use_count(), 1);
}

TEST(TaskListTest, RunsInOrderReleasesWhatRanAndGoesOnPastAThrow) {
  auto held = std::make_shared<int>(0);
  std::vector<int> order;
  int errors = 0;
  TaskList list;
  for (int i = 0; i < 40; ++i) {
    if (i == 7) {
      list.push_back([] { throw std::runtime_error("task failed"); });
    } else {
      list.push_back([&order, held, i] { order.push_back(i); });  // has a destructor: managed
    }
  }
  // 39 tasks hold the pointer, as number 7 captures nothing, and the local one makes 40.
  EXPECT_EQ(held.use_count(), 40);
  // The handler runs for the task that throws and the list carries on, so order skips 7 and has 8
  // at index 7.
  list.RunAndForget([&errors] { ++errors; });
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(held.use_count(), 1) << "every task was released after it ran";
  ASSERT_EQ(order.size(), 39u);
  EXPECT_EQ(order[6], 6);
  EXPECT_EQ(order[7], 8);
  EXPECT_EQ(order.back(), 39);

  // Tasks that never ran are ended by clear, swap or the list's own end.
  TaskList other;
  list.push_back([held] {});
  other.push_back([held] {});
  list.swap(other);
  // A swap hands tasks over without copying them: one in each list plus the local pointer.
  EXPECT_EQ(held.use_count(), 3);
  list.clear();
  EXPECT_EQ(held.use_count(), 2);
  {
    TaskList gone;
    // gone takes the last task over and ends it at the closing brace.
    gone.swap(other);
  }
  EXPECT_EQ(held.use_count(), 1);
}

// A callable that holds nothing gives a task that tests false, so emptiness can be seen before a
// call.
TEST(TaskTest, EmptyCallablesMakeEmptyTasks) {
  EXPECT_FALSE(Task());
  EXPECT_FALSE(Task(nullptr));
  EXPECT_FALSE(Task(std::function<void()>()));
  void (*none)() = nullptr;
  EXPECT_FALSE(Task(none));
}

}  // namespace
