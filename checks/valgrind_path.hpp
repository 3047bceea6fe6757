// valgrind, as the build found it, or the stand-in that the contract's
// variable names (a test's valgrind that fails to start).
#pragma once

#include "contract.hpp"

#include <string>

inline std::string valgrind_path()
{
    return harness::tool_path(harness::variable::valgrind, VALGRIND);
}
