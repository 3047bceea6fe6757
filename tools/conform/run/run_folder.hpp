// What conform --merge takes of a run's folder, which may come from another
// machine and be as crafted as a student's file: regular files and folders
// only, within bounds, and never a link, a FIFO or a device.
#pragma once

#include <cstdint>
#include <string>

namespace conform {

// Bounds that no folder a run writes comes near.
constexpr std::uintmax_t largest_results_file = std::uintmax_t{32} << 20;
constexpr std::uintmax_t largest_run_file = std::uintmax_t{64} << 20;
constexpr std::uintmax_t largest_submission_folder = std::uintmax_t{512} << 20;

// The file at `path`, if it is a regular one of at most `largest` bytes
// (a link is not followed): else why not, in `why`, and "".
std::string read_run_file(const std::string &path, std::uintmax_t largest, std::string &why);

// Copies the folder `from` to `to`, whole: "" where it could, else what of
// it is not conform's to copy (a link, a FIFO, a device, a file or a
// folder too large or too deep), and then nothing of it is left at `to`.
std::string copy_run_folder(const std::string &from, const std::string &to);

} // namespace conform
