/*
 * Keeps one process-wide host pointer, null until Set stores one, without owning it.
 */
#include "core/ScriptHost.h"

namespace Kestra {

namespace {
ScriptHost* g_host = nullptr;
}

ScriptHost* ScriptHost::Current() { return g_host; }
void ScriptHost::Set(ScriptHost* host) { g_host = host; }

}  // namespace Kestra
