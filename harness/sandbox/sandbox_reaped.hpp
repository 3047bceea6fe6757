// What make conform's two sandboxes share: the reaper inside, which tells
// on a pipe "started" once the program runs and then its wait status; and
// the bounds on tasks and memory, a cgroup where one can be made, limits
// that the child sets on itself where not.
#pragma once

#include "child_process.hpp"
#include "posix.hpp"

#include <optional>
#include <string>
#include <vector>

namespace harness {

class ReapedSandbox : public Enclosure {
public:
    ReapedSandbox() = default;
    ~ReapedSandbox() override;
    ReapedSandbox(const ReapedSandbox &) = delete;
    ReapedSandbox &operator=(const ReapedSandbox &) = delete;

    bool program_started() override { return status_text_.rfind("started\n", 0) == 0; }
    std::optional<int> program_status() override;
    std::string never_started(const std::string &said) const override;
    // Ends everything left in its cgroup.
    void kill_all() override;

protected:
    // The pipe's write end, for the reaper: the caller hands it down and
    // closes its own copy once the child runs.
    int open_status_pipe();
    // Reads what the reaper has told, for at most `timeout_ms`.
    void read_status(int timeout_ms);
    // Whether the reaper has told the program's end.
    bool told_end() const;
    // Puts the plan's process in a cgroup of its own or, where none can be
    // made, sets the limits of tasks of its user (which, unlike root, has
    // them counted, though for all its processes at once) and data memory
    // (address space would not do: llvmpipe's threads reserve 2.45 GB).
    void bound(LaunchPlan &plan);

    // The descriptors that the child hands down, from 3 up; closed here
    // once the sandbox goes.
    std::vector<int> pass_;

private:
    Descriptor status_read_;
    std::string status_text_; // the reaper's: "started\n", then the wait status
    std::vector<std::string> cgroups_;
};

} // namespace harness
