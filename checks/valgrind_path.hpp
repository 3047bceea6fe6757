// valgrind, as the build found it, or the stand-in that the contract's
// variable names (a test's valgrind that fails to start).
#pragma once

#include "contract.hpp"

#include <cstdlib>
#include <string>

inline std::string valgrind_path()
{
    const char *given = std::getenv(harness::variable::valgrind);
    return given != nullptr && *given != '\0' ? given : VALGRIND;
}
