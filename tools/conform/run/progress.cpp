#include "progress.hpp"

#include "console.hpp"

#include "translation.hpp"

#include <cmath>
#include <string>

#include <unistd.h>

using harness::Clock;
using harness::format;

namespace conform {

std::optional<double> seconds_left(size_t done, size_t submissions, double first_done_at, double now)
{
    if (done < 2 || done >= submissions || now <= first_done_at)
        return std::nullopt;
    const double pace = static_cast<double>(done - 1) / (now - first_done_at); // submissions a second
    return static_cast<double>(submissions - done) / pace;
}

Progress::Progress(size_t submissions, size_t checks, Clock::time_point start)
    : Progress(submissions, checks, start, progress_stream(), isatty(fileno(progress_stream())) != 0,
               isatty(fileno(progress_stream())) != 0 ? std::chrono::seconds(10) : std::chrono::seconds(30))
{
}

Progress::Progress(size_t submissions, size_t checks, Clock::time_point start, FILE *to, bool terminal,
                   Clock::duration every)
    : submissions_(submissions), checks_(checks), start_(start), told_at_(start), to_(to), terminal_(terminal),
      every_(every), ticker_([this] { tick(); })
{
}

Progress::~Progress()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    ticker_.join();
}

// What a wait for the slowest check would leave silent: a line at least
// every `every_`, however long no check ends.
void Progress::tick()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_until(lock, told_at_ + every_, [this] { return ending_; }))
        if (checks_done_ < checks_ && Clock::now() >= told_at_ + every_)
            tell();
}

void Progress::check_done(bool submission_done)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    ++checks_done_;
    if (submission_done && ++submissions_done_ == 1)
        first_done_ = Clock::now();
    if (terminal_ || submission_done)
        tell();
}

void Progress::tell()
{
    const auto now = Clock::now();
    told_at_ = now;
    std::string line =
        format(ngettext("%zu of %zu checked", "%zu of %zu checked", submissions_), submissions_done_, submissions_);
    if (checks_done_ < checks_) {
        line +=
            format(ngettext(" (%zu of %zu check done)", " (%zu of %zu checks done)", checks_), checks_done_, checks_);
        const auto seconds = [this](Clock::time_point t) { return std::chrono::duration<double>(t - start_).count(); };
        if (const auto left = seconds_left(submissions_done_, submissions_, seconds(first_done_), seconds(now)))
            line += *left < 90 ? format(_(", about %d s left"), static_cast<int>(std::lround(*left)))
                               : format(_(", about %d min left"), static_cast<int>(std::lround(*left / 60)));
    }
    std::fprintf(to_, terminal_ ? "\r%s\033[K" : "%s\n", line.c_str());
    if (terminal_ && checks_done_ == checks_)
        std::fprintf(to_, "\n");
    std::fflush(to_);
}

} // namespace conform
