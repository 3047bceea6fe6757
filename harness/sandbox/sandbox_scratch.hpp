// What the sandbox's user may reach. As root the sandbox runs as a user of
// the submission's own (nobody, where none is given), who may not enter the
// caller's folders (a home of 0700, a private mktemp folder, a submission
// that only its owner can read): the sandbox binds copies instead, made in
// a scratch folder that only that user may enter.
#pragma once

#include <string>

#include <sys/types.h>

namespace harness {

struct SandboxUser {
    uid_t uid;
    gid_t gid;
};

// The user the sandbox runs as where the caller is root: the id that
// EXERCICIO1_SANDBOX_ID names (one of SandboxIds'), or else nobody.
SandboxUser sandbox_user();
// The user of that id, or sandbox_user() for 0.
SandboxUser sandbox_user_of(uid_t id);

// A folder of this process's that the sandbox's user may enter and no one
// else (but root): where the programs' own folders go (a build, a trace).
// As root with no id given (make conform itself, whose submissions each
// have one), root's, which the others may pass through to their own.
// Inside EXERCICIO1_STAGING where that names one, so that a parent that
// kills this process still removes it; removed when this process exits.
const std::string &sandbox_scratch();

// Hands a folder to the sandbox's user, who writes in it, alone: where
// this process is root. Throws where it cannot.
void give_to_sandbox(const std::string &dir, SandboxUser user = sandbox_user());

// What to bind at `path`: the path itself where the sandbox's user is the
// caller, else a copy, in the scratch folder, that the sandbox's user may
// read (made once a process).
std::string reachable_by_sandbox(const std::string &path);

} // namespace harness
