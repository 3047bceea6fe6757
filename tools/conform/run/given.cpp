#include "given.hpp"

#include "language.hpp"

#include "printable.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace conform {

namespace fs = std::filesystem;

std::string name_for(const std::string &path, std::set<std::string> &taken)
{
    std::string base = fs::path(path).lexically_normal().filename().string();
    if (base.empty())
        base = fs::path(path).lexically_normal().parent_path().filename().string();
    for (char &c : base)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.' && c != '-' && c != '_')
            c = '_';
    // Never one of the checker's own files.
    if (base.empty() || base[0] == '.' || base == "index.html" || base == "results.json" || base == "junit.xml")
        base = "submission";
    std::string name = base;
    for (int n = 2; taken.count(name) != 0; ++n)
        name = base + "-" + std::to_string(n);
    taken.insert(name);
    return name;
}

bool is_source(const fs::path &path)
{
    const auto extension = path.extension().string();
    return extension == ".c" || extension == ".cpp" || extension == ".cc" || extension == ".cxx";
}

// Whether run sees it as a glob that matched nothing: the shell leaves such
// a word as it is.
static bool unmatched_glob(const std::string &path)
{
    return path.find_first_of("*?[") != std::string::npos && !fs::exists(path);
}

// Why a source file cannot be built, in a sentence that says what to do.
static std::string why_not_source(const std::string &path)
{
    std::error_code error;
    if (unmatched_glob(path))
        return format(_("'%s' matches no file"), path.c_str());
    if (!fs::exists(path, error))
        return format(_("%s: no such file"), path.c_str());
    if (!fs::is_regular_file(path, error))
        return format(_("%s is not a regular file"), path.c_str());
    if (!is_source(path))
        return format(_("%s is not a C or C++ source file (.c, .cpp, .cc or .cxx)"), path.c_str());
    if (access(path.c_str(), R_OK) != 0)
        return format(_("%s cannot be read: %s"), path.c_str(), std::strerror(errno));
    return {};
}

// The submissions that one path stands for: a folder given as a source, the
// C and C++ files in it.
static std::vector<std::string> paths_of(const std::string &given, bool source)
{
    std::error_code error;
    if (!source || !fs::is_directory(given, error))
        return {given};
    std::vector<std::string> files;
    for (const auto &entry : fs::directory_iterator(given, error))
        if (entry.is_regular_file(error) && is_source(entry.path()))
            files.push_back((fs::path(given) / entry.path().filename()).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Adds the submissions that one --program or --source names; false, with a
// message, where it names none.
bool add_submissions(const std::string &given, bool source, std::vector<Submission> &submissions,
                     std::set<std::string> &taken)
{
    const auto paths = paths_of(given, source);
    if (paths.empty()) {
        std::fprintf(stderr, _("conform: %s holds no C or C++ source file (.c, .cpp, .cc or .cxx)\n"), given.c_str());
        return false;
    }
    for (const auto &path : paths) {
        Submission s;
        s.given = harness::printable(path); // as shown; s.path is read
        s.path = fs::absolute(path).lexically_normal().string();
        s.from_source = source;
        s.name = name_for(path, taken);
        if (source)
            s.refused.unusable = why_not_source(path);
        else if (unmatched_glob(path))
            s.refused.unusable = format(_("'%s' matches no file"), path.c_str());
        submissions.push_back(std::move(s));
    }
    return true;
}

void drop_unmatched_globs(std::vector<Submission> &submissions)
{
    const auto unmatched = [](const Submission &s) { return unmatched_glob(s.path) && !s.given.empty(); };
    if (std::all_of(submissions.begin(), submissions.end(), unmatched))
        return; // then it is the whole class, and the checker says so
    for (const auto &s : submissions)
        if (unmatched(s))
            std::fprintf(stderr, _("conform: WARNING: '%s' matches no file; it adds no submission\n"), s.given.c_str());
    submissions.erase(std::remove_if(submissions.begin(), submissions.end(), unmatched), submissions.end());
}

} // namespace conform
