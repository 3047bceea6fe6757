// What the sandbox's user may reach. As root the sandbox runs as nobody,
// who may not enter the caller's folders (a home of 0700, a private mktemp
// folder, a submission that only its owner can read): the sandbox binds
// copies instead, made in a scratch folder that only nobody may enter.
#pragma once

#include <string>

#include <pwd.h>

namespace harness {

// The user the sandbox runs as where the caller is root: nobody.
const passwd &sandbox_user();

// A folder of this process's that the sandbox's user may enter and no one
// else (but root): where the programs' own folders go (a build, a trace).
// Inside EXERCICIO1_STAGING where that names one, so that a parent that
// kills this process still removes it; removed when this process exits.
const std::string &sandbox_scratch();

// Hands a folder to the sandbox's user, who writes in it; as root, that is
// nobody. Throws where it cannot.
void give_to_sandbox(const std::string &dir);

// What to bind at `path`: the path itself where the sandbox's user is the
// caller, else a copy, in the scratch folder, that the sandbox's user may
// read (made once a process).
std::string reachable_by_sandbox(const std::string &path);

} // namespace harness
