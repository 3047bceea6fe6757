/*
 * One flag, false until set, moves progress to stderr while the report keeps stdout.
 */
#include "console.hpp"

namespace conform {

static bool report_alone = false;

void keep_stdout_for_the_report(bool only_the_report)
{
    report_alone = only_the_report;
}

FILE *report_stream()
{
    return stdout;
}

FILE *progress_stream()
{
    return report_alone ? stderr : stdout;
}

} // namespace conform
