// What a run leaves when it is stopped before its end (Ctrl-C, Slurm's
// scancel, a kill): its scratch folder, and the cgroups of its sandboxes.
// A process of its own that outlives the run removes them.
#pragma once

#include <string>

#include <sys/types.h>

namespace conform {

// Starts that process. Before adopt_orphans(): it must not be one of this
// process's children, which a run ends as its own.
void start_removing_leftovers();

// The scratch folder that goes if this process does not remove it itself.
void remove_when_stopped(const std::string &scratch);

// A process of the run whose sandboxes' cgroups go once it is gone.
void remove_what_it_makes(pid_t maker);

} // namespace conform
