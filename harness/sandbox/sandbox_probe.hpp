// Which sandbox can be made here, tried once a process: bubblewrap's where
// it can make its namespaces; as root where the kernel refuses them (inside
// most containers), the fallback of our own; none, with the reason,
// otherwise; as an ordinary user there, Landlock's (the fallback as that
// user). CONFORM_SANDBOX=bubblewrap, fallback or landlock demands one.
#pragma once

#include "child_process.hpp"
#include "sandbox.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace harness {

// Landlock is the fallback's own sandbox as an ordinary user runs it.
enum class SandboxKind { Bubblewrap, Fallback, Landlock };

// "bubblewrap", "fallback", "landlock": as EXERCICIO1_SANDBOX and
// results.json say it.
const char *name_of(SandboxKind kind);

// The sandbox this process uses: the one EXERCICIO1_SANDBOX names (make
// conform tells its checks so), else the best one that works here.
std::optional<SandboxKind> sandbox_kind();

// Why no sandbox can be made here, with the fix; empty when one can.
std::string sandbox_unavailable();
// Why bubblewrap cannot make its own here; empty when it can.
std::string bubblewrap_unavailable();

// For Spawn::enclosure: a sandbox of this process's kind for each process.
std::function<std::unique_ptr<Enclosure>()> contained(const SandboxSpec &spec);

} // namespace harness
