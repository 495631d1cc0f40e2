#pragma once
// How a library's types, Lua bindings and other start-up entries reach a program. Each use of a registration
// macro (KESTRA_REGISTER_TYPE, KESTRA_LUA_BINDING, KESTRA_LUA_GLOBALS, KESTRA_REGISTRATION_STEP) in a library
// source adds a step to a list of that source file only. The build gives every library one registration call
// that runs the lists of all of its sources, after those of the libraries it links: engine::physics::
// RegisterModule(), kestra::assets::RegisterModule(), ... (declared in the generated "kestra/Modules.h"),
// and kestra::RegisterAll() for the whole tree. A second call does nothing.
// In the sources of a program itself (tests, tools) the steps run from static initialisers, as the program's
// own objects are always linked. A library built by other means cannot hold these macros: they stop its build.
// The build force-includes this header first in every library source, with KESTRA_UNIT naming the source.

namespace engine::registration {

struct Step {
  void (*run)();
  Step* next;
};

}  // namespace engine::registration

#if defined(KESTRA_UNIT) || defined(KESTRA_PROGRAM)
namespace {
// This source file's steps, in the order they appear (constant-initialised, so they need no start-up order).
[[maybe_unused]] engine::registration::Step* kestraUnitSteps = nullptr;
[[maybe_unused]] engine::registration::Step** kestraUnitTail = &kestraUnitSteps;
// Puts a step on the list. These run before every ordinary static initialiser (init_priority), so a program
// may even call a registration function from one of its own.
struct KestraUnitStepAdder {
  explicit KestraUnitStepAdder(engine::registration::Step& step) {
#ifdef KESTRA_UNIT
    *kestraUnitTail = &step;
    kestraUnitTail = &step.next;
#else
    step.run();  // a program's own source: at once
#endif
  }
};
}  // namespace
#endif

#define KESTRA_REGISTRATION_CONCAT_INNER(a, b) a##b
#define KESTRA_REGISTRATION_CONCAT(a, b) KESTRA_REGISTRATION_CONCAT_INNER(a, b)

#ifdef KESTRA_UNIT
// The source file's entry, called by its library's registration call (defined in every source, so that the
// call reaches each one whether it registers anything or not).
void KESTRA_REGISTRATION_CONCAT(kestraRegisterUnit_, KESTRA_UNIT)();
void KESTRA_REGISTRATION_CONCAT(kestraRegisterUnit_, KESTRA_UNIT)() {
  for (engine::registration::Step* s = kestraUnitSteps; s; s = s->next) s->run();
}
#endif

#if defined(KESTRA_UNIT) || defined(KESTRA_PROGRAM)
// KESTRA_REGISTRATION_STEP { ... }: a block run by the library's registration call (a service, a list of
// reflection names, a start-up function).
#define KESTRA_REGISTRATION_STEP KESTRA_REGISTRATION_STEP_NAMED(KESTRA_REGISTRATION_CONCAT(kestraStep_, __LINE__))
#ifdef KESTRA_UNIT
#define KESTRA_REGISTRATION_ADDER_PRIORITY __attribute__((init_priority(200)))
#else
#define KESTRA_REGISTRATION_ADDER_PRIORITY
#endif
#define KESTRA_REGISTRATION_STEP_NAMED(fn)                                                                    \
  static void fn();                                                                                          \
  [[maybe_unused]] static ::engine::registration::Step KESTRA_REGISTRATION_CONCAT(fn, _step){&fn, nullptr}; \
  [[maybe_unused]] static const KestraUnitStepAdder KESTRA_REGISTRATION_CONCAT(fn, _added)                  \
      KESTRA_REGISTRATION_ADDER_PRIORITY{KESTRA_REGISTRATION_CONCAT(fn, _step)};                             \
  static void fn()
#else
#define KESTRA_REGISTRATION_STEP \
  static_assert(false, "registration macros work in module libraries (kestra_module) and programs only")
#define KESTRA_REGISTRATION_STEP_NAMED(fn) KESTRA_REGISTRATION_STEP
#endif

namespace kestra {
// Every library's registration call, for programs that use the whole tree (the host, tools, benchmarks).
void RegisterAll();
}  // namespace kestra
