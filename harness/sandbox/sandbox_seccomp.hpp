// The sandbox's seccomp filter, as bwrap's --seccomp takes it.
#pragma once

namespace harness {

// A memory file holding the filter's BPF program, at its start.
int seccomp_filter();

} // namespace harness
