#include "exercise_input.hpp"

#include "translation.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace harness {

using nlohmann::json;

namespace {

constexpr std::array<std::pair<unsigned, const char *>, 3> buttons = {
    {{1, N_("left")}, {2, N_("middle")}, {3, N_("right")}}};
constexpr std::array<std::pair<unsigned, const char *>, 2> wheel = {{{4, "up"}, {5, "down"}}};
// Bigger than any screen a check runs on; smaller never shows a thing.
constexpr int largest_side = 4000;

struct Refused {
    std::string why;
};

[[noreturn]] void refuse(const std::string &why)
{
    throw Refused{why};
}

// Keysym names are letters, digits and '_', and so is a record's file name.
bool is_key_name(const std::string &name)
{
    return !name.empty() && name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    });
}

std::string key_of(const json &value, const std::string &what)
{
    if (!value.is_string() || !is_key_name(value.get<std::string>()))
        refuse(format(_("%s is a key's X name, such as \"r\", \"Escape\" or \"space\""), what.c_str()));
    return value.get<std::string>();
}

template <size_t N>
unsigned named(const json &value, const std::array<std::pair<unsigned, const char *>, N> &names, const char *what)
{
    for (const auto &[number, name] : names)
        if (value == name)
            return number;
    std::string all;
    for (const auto &[number, name] : names)
        all += (all.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    refuse(format(_("%s is one of %s"), what, all.c_str()));
}

std::pair<double, double> place_of(const json &value, const char *what)
{
    const auto fraction = [](const json &v) { return v.is_number() && v.get<double>() >= 0 && v.get<double>() < 1; };
    if (!value.is_array() || value.size() != 2 || !fraction(value[0]) || !fraction(value[1]))
        refuse(format(_("%s is [x, y], fractions of the window from 0 up to 1, from its top left"), what));
    return {value[0].get<double>(), value[1].get<double>()};
}

// What the step does, from the one field of it that says: false where
// `field` says nothing of that.
bool take_kind(InputStep &step, const std::string &field, const json &v, const std::string &what)
{
    if (field == "key") {
        step.kind = StepKind::Key, step.key = key_of(v, what + ".key");
    } else if (field == "click") {
        step.kind = StepKind::Click;
        std::tie(step.x, step.y) = place_of(v, "click");
    } else if (field == "drag") {
        step.kind = StepKind::Drag;
        if (!v.is_array() || v.size() != 2)
            refuse(_("drag is [[x, y], [x, y]]: where it starts and where it ends"));
        std::tie(step.x, step.y) = place_of(v[0], "drag");
        std::tie(step.to_x, step.to_y) = place_of(v[1], "drag");
    } else if (field == "wheel") {
        step.kind = StepKind::Wheel, step.button = named(v, wheel, "wheel");
    } else if (field == "resize") {
        const auto side = [](const json &s) {
            return s.is_number_integer() && s.get<int>() > 0 && s.get<int>() <= largest_side;
        };
        if (!v.is_array() || v.size() != 2 || !side(v[0]) || !side(v[1]))
            refuse(format(_("resize is [width, height], in pixels from 1 to %d"), largest_side));
        step.kind = StepKind::Resize, step.width = v[0].get<int>(), step.height = v[1].get<int>();
    } else {
        return false;
    }
    return true;
}

InputStep step_of(const json &value, size_t number)
{
    const std::string what = format(_("step %zu"), number);
    if (!value.is_object())
        refuse(format(_("%s is an object, such as {\"key\": \"r\"}"), what.c_str()));
    InputStep step;
    int kinds = 0;
    for (const auto &[field, v] : value.items()) {
        if (take_kind(step, field, v, what))
            ++kinds;
        else if (field != "button" && field != "compare")
            refuse(format(_("%s names \"%s\"; a step is a key, click, drag, wheel or resize, with button and compare"),
                          what.c_str(), field.c_str()));
    }
    if (kinds != 1)
        refuse(format(_("%s is one of key, click, drag, wheel and resize"), what.c_str()));
    if (value.contains("button")) {
        if (step.kind != StepKind::Click && step.kind != StepKind::Drag)
            refuse(format(_("%s: only a click or a drag has a button"), what.c_str()));
        step.button = named(value.at("button"), buttons, "button");
    }
    if (value.contains("compare")) {
        if (!value.at("compare").is_boolean())
            refuse(format(_("%s.compare is true or false"), what.c_str()));
        step.compare = value.at("compare").get<bool>();
    }
    return step;
}

ExerciseInput input_of(const json &value)
{
    if (!value.is_object())
        refuse(_("input is an object: {\"steps\": [...], \"ending_keys\": [...]}"));
    ExerciseInput input;
    for (const auto &[field, v] : value.items()) {
        if (field == "steps") {
            if (!v.is_array())
                refuse(_("input.steps is a list of steps"));
            for (const auto &step : v)
                input.steps.push_back(step_of(step, input.steps.size() + 1));
        } else if (field == "ending_keys") {
            if (!v.is_array())
                refuse(_("input.ending_keys is a list of keys, such as [\"q\", \"Escape\"]"));
            for (const auto &key : v)
                input.ending_keys.push_back(key_of(key, "input.ending_keys"));
        } else {
            refuse(format(_("input names \"%s\"; it holds steps and ending_keys"), field.c_str()));
        }
    }
    // A step that ends the program would leave the rest unplayed.
    for (const auto &step : input.steps)
        if (step.kind == StepKind::Key &&
            std::find(input.ending_keys.begin(), input.ending_keys.end(), step.key) != input.ending_keys.end())
            refuse(format(_("the key %s ends the program, and is tried on its own: it is no step"), step.key.c_str()));
    return input;
}

template <size_t N> const char *name_in(unsigned number, const std::array<std::pair<unsigned, const char *>, N> &names)
{
    for (const auto &[n, name] : names)
        if (n == number)
            return name;
    return "";
}

} // namespace

bool InputStep::operator==(const InputStep &other) const
{
    return kind == other.kind && key == other.key && button == other.button && x == other.x && y == other.y &&
           to_x == other.to_x && to_y == other.to_y && width == other.width && height == other.height &&
           compare == other.compare;
}

std::optional<ExerciseInput> parse_input(const std::string &text, std::string &error)
{
    const json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        error = _("input is not valid JSON");
        return std::nullopt;
    }
    try {
        return input_of(value);
    } catch (const Refused &r) {
        error = r.why;
        return std::nullopt;
    }
}

std::string input_json(const ExerciseInput &input)
{
    json steps = json::array();
    for (const auto &step : input.steps) {
        json s;
        switch (step.kind) {
        case StepKind::Key:
            s["key"] = step.key;
            break;
        case StepKind::Click:
            s["click"] = {step.x, step.y};
            s["button"] = name_in(step.button, buttons);
            break;
        case StepKind::Drag:
            s["drag"] = {{step.x, step.y}, {step.to_x, step.to_y}};
            s["button"] = name_in(step.button, buttons);
            break;
        case StepKind::Wheel:
            s["wheel"] = name_in(step.button, wheel);
            break;
        case StepKind::Resize:
            s["resize"] = {step.width, step.height};
            break;
        }
        s["compare"] = step.compare;
        steps.push_back(s);
    }
    return json{{"steps", steps}, {"ending_keys", input.ending_keys}}.dump(1);
}

std::string describe(const InputStep &step)
{
    const auto percent = [](double fraction) { return static_cast<int>(std::lround(fraction * 100)); };
    switch (step.kind) {
    case StepKind::Key:
        return format(_("the key %s"), step.key.c_str());
    case StepKind::Click:
        // TRANSLATORS: "a left click at (25%, 20%) of the window".
        return format(_("a %s click at (%d%%, %d%%) of the window"), gettext(name_in(step.button, buttons)),
                      percent(step.x), percent(step.y));
    case StepKind::Drag:
        return format(_("a %s drag from (%d%%, %d%%) to (%d%%, %d%%) of the window"),
                      gettext(name_in(step.button, buttons)), percent(step.x), percent(step.y), percent(step.to_x),
                      percent(step.to_y));
    case StepKind::Wheel:
        return step.button == 4 ? _("the wheel turned up") : _("the wheel turned down");
    case StepKind::Resize:
        return format(_("a resize to %d x %d"), step.width, step.height);
    }
    return "";
}

} // namespace harness
