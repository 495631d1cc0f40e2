#include "core/Task.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kestra::Task;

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
  EXPECT_EQ(alive.use_count(), 52);
  for (auto& t : tasks) t();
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
  EXPECT_EQ(alive.use_count(), 2);
  moved.Reset();
  EXPECT_EQ(alive.use_count(), 1);
}

TEST(TaskTest, EmptyCallablesMakeEmptyTasks) {
  EXPECT_FALSE(Task());
  EXPECT_FALSE(Task(nullptr));
  EXPECT_FALSE(Task(std::function<void()>()));
  void (*none)() = nullptr;
  EXPECT_FALSE(Task(none));
}

}  // namespace
