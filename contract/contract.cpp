#include "contract.hpp"
#include "translation.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace harness {

RecordedScene recorded_scene(const std::string &record)
{
    RecordedScene scene;
    if (record.empty())
        return scene;
    // A record is the contract whole: what it lacks is no one's, never
    // this exercise's by default.
    scene = RecordedScene{"", 0, 0, false};
    const auto text = [&](const char *name) -> std::optional<std::string> {
        std::ifstream in(record + "/" + name);
        if (!in)
            return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    if (const auto title = text("title.txt"))
        scene.title = *title;
    if (const auto size = text("size.txt"))
        std::istringstream(*size) >> scene.width >> scene.height;
    if (const auto same = text("exercise_1.txt"))
        scene.draws_exercise_1 = *same == "1";
    scene.clock_driven = text("clock.txt") == "1";
    return scene;
}

bool is_exercise_1(const RecordedScene &scene)
{
    return scene.title == window_title && scene.width == window_width && scene.height == window_height &&
           scene.draws_exercise_1;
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
    // The value is the index, which holds because the table's order is asserted; at() throws for
    // Count.
    return fault_table.at(static_cast<size_t>(fault)).name;
}

std::optional<Fault> fault_named(const std::string &name)
{
    const auto *const row =
        std::find_if(fault_table.begin(), fault_table.end(), [&](const FaultRow &r) { return r.name == name; });
    return row == fault_table.end() ? std::nullopt : std::optional(row->id);
}

std::string driven_clock::seconds(long ms)
{
    return decimal(static_cast<double>(ms) / 1000, ms % 1000 == 0 ? 0 : 1);
}

} // namespace harness
