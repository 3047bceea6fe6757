// Whether a sandbox can be made here, tried once a process.
#pragma once

#include <string>

namespace harness {

// Why no sandbox can be made here, with the fix; empty when one can.
std::string sandbox_unavailable();

} // namespace harness
