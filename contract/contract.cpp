#include "contract.hpp"

#include <algorithm>

namespace harness {

const char *name_of(Behaviour behaviour)
{
    return std::find_if(behaviour_table.begin(), behaviour_table.end(),
                        [&](const BehaviourRow &row) { return row.id == behaviour; })
        ->name;
}

const DesktopRow &row_of(DesktopKind kind)
{
    return *std::find_if(desktop_table.begin(), desktop_table.end(),
                         [&](const DesktopRow &row) { return row.id == kind; });
}

const char *name_of(DesktopKind kind)
{
    return row_of(kind).test_name;
}

const char *label_of(DesktopKind kind)
{
    return row_of(kind).label;
}

} // namespace harness
