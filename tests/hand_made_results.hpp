// A check's result made by hand, as the checks would leave it, for the tests
// of the checker's logic and of its reports.
#pragma once

#include "submission.hpp"

inline conform::CheckResult hand_made_result(const char *check, const char *behaviour, const char *desktop,
                                             conform::Status status, const char *reason = "")
{
    conform::CheckResult r;
    r.check = check;
    r.behaviour = behaviour;
    r.desktop = desktop;
    r.status = status;
    r.reason = reason;
    r.details = reason;
    return r;
}

// One that the exercise kept from being checked, as the reference that
// never rests does.
inline conform::CheckResult hand_made_gap(const char *check, const char *behaviour, const char *desktop)
{
    auto r = hand_made_result(check, behaviour, desktop, conform::Status::NotChecked,
                              "the reference draws differently at each moment");
    r.exercise_gap = true;
    return r;
}

// The facts of a run in bubblewrap, by the default rubric.
inline conform::RunFacts hand_made_facts()
{
    conform::RunFacts f;
    f.sandbox = "bubblewrap";
    f.bounds = "a cgroup of its own for each program: at most 256 tasks and 1 GiB of memory";
    f.layers = {"namespaces of its own (bubblewrap)", "a seccomp filter"};
    f.rubric = "the default rubric";
    return f;
}
