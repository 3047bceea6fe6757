#include "contract.hpp"

#include <algorithm>

namespace harness {

bool is_exercise_1(const std::string &title, int width, int height, const std::vector<std::string> &frame)
{
    return title == window_title && width == window_width && height == window_height &&
           std::equal(frame.begin(), frame.end(), exercise_1_frame.begin(), exercise_1_frame.end());
}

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

const char *name_of(Fault fault)
{
    return fault_table.at(static_cast<size_t>(fault)).name;
}

std::optional<Fault> fault_named(const std::string &name)
{
    const auto *const row =
        std::find_if(fault_table.begin(), fault_table.end(), [&](const FaultRow &r) { return r.name == name; });
    return row == fault_table.end() ? std::nullopt : std::optional(row->id);
}

} // namespace harness
