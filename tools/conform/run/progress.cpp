#include "progress.hpp"

#include "console.hpp"

#include "translation.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include <unistd.h>

using harness::Clock;
using harness::format;

namespace conform {

Progress::Progress(size_t submissions, size_t checks, Clock::time_point start)
    : submissions_(submissions), checks_(checks), start_(start), terminal_(isatty(fileno(progress_stream())) != 0)
{
}

void Progress::check_done(bool submission_done)
{
    ++checks_done_;
    submissions_done_ += submission_done ? 1 : 0;
    if (!terminal_ && !submission_done)
        return;
    std::string line =
        format(ngettext("%zu of %zu checked", "%zu of %zu checked", submissions_), submissions_done_, submissions_);
    if (checks_done_ < checks_) {
        const double spent = std::chrono::duration<double>(Clock::now() - start_).count();
        const double left = spent / static_cast<double>(checks_done_) * static_cast<double>(checks_ - checks_done_);
        line += left < 90 ? format(_(", about %d s left"), static_cast<int>(std::lround(left)))
                          : format(_(", about %d min left"), static_cast<int>(std::lround(left / 60)));
    }
    std::fprintf(progress_stream(), terminal_ ? "\r%s\033[K" : "%s\n", line.c_str());
    if (terminal_ && checks_done_ == checks_)
        std::fprintf(progress_stream(), "\n");
    std::fflush(progress_stream());
}

} // namespace conform
