#include "look_apart.hpp"
#include "first_look.hpp"

#include "language.hpp"
#include "leftovers.hpp"

#include "child_process.hpp"
#include "contract.hpp"
#include "deadline.hpp"
#include "proc.hpp"
#include "sandbox_cgroup.hpp"
#include "sandbox_scratch.hpp"
#include "x_client.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace harness;

namespace conform {

// Both take seconds; a minute is room enough on a loaded machine.
static constexpr auto look_deadline = std::chrono::seconds(60);

// The look at one submission, in a child process that writes what it saw
// to `told`.
static pid_t start_look(const Submission &submission, const std::string &dir, bool sandboxed, const std::string &told)
{
    std::fflush(nullptr);
    const pid_t run = getpid();
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (child != 0)
        return child;
    // What the program left running ends with the look, and the look with
    // the run; a lost X connection is said, not died of.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != run)
        _exit(1);
    harness::adopt_orphans();
    std::signal(SIGPIPE, SIG_IGN);
    if (const auto id = submission.sandbox_id_text())
        setenv(harness::variable::sandbox_id, id->c_str(), 1);
    Look look;
    try {
        first_look(submission, dir, sandboxed, look);
        if (!look.stop.stopped())
            points_pictures(submission, dir, sandboxed, look);
        nlohmann::json pictures = nlohmann::json::array();
        std::transform(look.pictures.begin(), look.pictures.end(), std::back_inserter(pictures), [](const Picture &p) {
            return nlohmann::json{{"caption", p.caption}, {"file", p.file}};
        });
        nlohmann::json said = {{"unusable", look.stop.unusable},
                               {"checker_error", look.stop.checker_error},
                               {"never_rests", look.never_rests},
                               {"pictures", pictures}};
        if (const auto &crash = look.stop.cause)
            said["crash"] = {{"what", crash->what}, {"where", crash->where}};
        std::ofstream(told) << said.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const harness::ConnectionLost &lost) {
        std::ofstream(told) << nlohmann::json{
            {"unusable",
             format(_("the first look at its window was cut short: %s"),
                    lost.what())}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception &e) {
        std::ofstream(told) << nlohmann::json{{"checker_error", e.what()}}.dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    std::fflush(nullptr);
    harness::end_children();
    _exit(0);
}

// What the child said, once it ended (`raw`, its wait status) or was
// killed at its deadline: its own doing, or, where the machine held it
// back for most of the time, the machine's.
static Look look_told(const std::string &told, bool ended, bool starved, int raw)
{
    Look look;
    if (!ended && starved) {
        look.stop.checker_error =
            format(_("the first look at its window did not end within %lld s, held back by a "
                     "busy machine for most of it: check it again on a quieter one"),
                   static_cast<long long>(look_deadline.count()) * harness::Deadline::max_stretch);
        return look;
    }
    if (!ended) {
        look.stop.unusable = format(_("the first look at its window did not end within %lld s: the program holds the X "
                                      "server (a grab that it never lets go) or its window"),
                                    static_cast<long long>(look_deadline.count()));
        return look;
    }
    std::ifstream in(told);
    const auto result = nlohmann::json::parse(in, nullptr, false);
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0 || !result.is_object()) {
        // A crash; a lost connection is said above.
        look.stop.unusable = _("the first look at its window was cut short: the program broke the checker's "
                               "connection to the X server (as XKillClient does)");
        return look;
    }
    look.stop.unusable = result.value("unusable", "");
    look.stop.checker_error = result.value("checker_error", "");
    look.never_rests = result.value("never_rests", "");
    if (const auto crash = result.find("crash"); crash != result.end() && crash->is_object()) {
        Cause cause;
        cause.fault = "crash";
        cause.what = crash->value("what", "");
        cause.where = crash->value("where", "");
        look.stop.cause = cause;
    }
    for (const auto &p : result.value("pictures", nlohmann::json::array()))
        look.pictures.push_back({p.at("caption"), p.at("file")});
    return look;
}

void look_apart(const std::vector<Submission *> &submissions, const std::string &out, bool sandboxed, int parallel,
                const std::function<void(const Submission &)> &starting)
{
    struct Looking {
        Submission *submission;
        pid_t child;
        std::string told;
        // Of the look's own progress and its program's: a busy machine
        // moves it out.
        harness::Deadline deadline;
        std::optional<int> status = std::nullopt; // its wait status, once it ended
        bool late = false;                        // past its deadline
    };
    const auto over = [](Looking &l) {
        int raw = 0;
        if (!l.status && !l.late) {
            if (waitpid(l.child, &raw, WNOHANG) == l.child)
                l.status = raw;
            else
                l.late = l.deadline.passed();
        }
        return l.status || l.late;
    };
    std::vector<Looking> looking;
    size_t next = 0;
    while (next < submissions.size() || !looking.empty()) {
        while (next < submissions.size() && looking.size() < static_cast<size_t>(parallel)) {
            Submission &s = *submissions[next++];
            starting(s);
            const std::string told = sandbox_scratch() + "/look-" + s.name + ".json";
            const pid_t child = start_look(s, s.dir(out), sandboxed, told);
            remove_what_it_makes(child);
            looking.push_back({&s, child, told, harness::Deadline(look_deadline, child)});
        }
        wait_until([&] { return std::any_of(looking.begin(), looking.end(), over); }, 24h);
        for (auto it = looking.begin(); it != looking.end();) {
            if (!over(*it)) {
                ++it;
                continue;
            }
            int raw = it->status.value_or(0);
            if (it->late) {
                ::kill(it->child, SIGKILL);
                waitpid(it->child, &raw, 0);
            }
            // A look that did not end as it should left its sandbox's cgroups.
            if (!WIFEXITED(raw))
                harness::end_cgroups_of_the_dead();
            it->submission->look = look_told(it->told, !it->late, it->deadline.starved(), raw);
            it = looking.erase(it);
        }
    }
}

} // namespace conform
