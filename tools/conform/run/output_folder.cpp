#include "output_folder.hpp"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace conform {

namespace fs = std::filesystem;

// Marks an output folder as conform's, whose earlier contents it may remove.
static const char *const output_mark = ".conform-output";

// A fresh output folder: earlier runs' pages and results are removed, so
// that nothing of them is mixed into this one's. A folder that conform did
// not make is left alone.
void prepare_output(const std::string &out, const std::vector<Submission> &submissions)
{
    std::error_code error;
    // (Earlier versions left no mark, but their results.json.)
    if (fs::exists(out) && !fs::is_empty(out, error) && !fs::exists(fs::path(out) / output_mark) &&
        !fs::exists(fs::path(out) / "results.json"))
        throw std::runtime_error(out + " holds files that conform did not make: give an empty folder or a new one");
    fs::remove_all(out, error);
    fs::create_directories(out);
    std::ofstream(fs::path(out) / output_mark) << "made by conform; removed with its next run\n";
    for (const auto &s : submissions)
        for (const char *sub : {"", "/pictures", "/reports"})
            fs::create_directories(s.dir(out) + sub);
}

} // namespace conform
