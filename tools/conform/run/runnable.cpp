/*
 * Tells from a file's metadata and ELF header whether it can be started here, and returns the
 * first obstacle as a sentence, or an empty string. The tests go from general to specific: the
 * header is read only once the path is known to be an executable regular file that is not a
 * source.
 */
#include "runnable.hpp"

#include "given.hpp"
#include "language.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

namespace conform {

static std::optional<Elf64_Ehdr> elf_header(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    Elf64_Ehdr header{};
    // A file shorter than the 64-byte header fails the read, so a 20-byte script has no header,
    // just like a longer file without the magic bytes.
    if (!file.read(reinterpret_cast<char *>(&header), sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    return header;
}

std::string why_not_runnable(const std::string &path, const std::string &shown)
{
    const std::string name = shown.empty() ? path : shown;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return name + ": " + std::strerror(errno);
    if (!S_ISREG(st.st_mode))
        return format(_("%s is not a regular file"), name.c_str());
    // A source given as a program: it is to be built, not run.
    if (is_source(path))
        return format(_("%s is a source file, not a program: give it as SOURCE=%s (make conform builds it)"),
                      name.c_str(), name.c_str());
    if (access(path.c_str(), X_OK) != 0)
        return format(_("%s is not executable (chmod +x it, or build it again)"), name.c_str());
    const auto header = elf_header(path);
    if (!header)
        return format(_("%s is not an ELF executable (a script or a text file?): give the compiled program"),
                      name.c_str());
    // This machine's kind is the one this checker was built for.
    const auto own = elf_header("/proc/self/exe");
    // The class byte and e_machine lie at the same offsets in 32-bit and 64-bit headers, so
    // reading either as Elf64_Ehdr compares them correctly.
    if (!own || header->e_ident[EI_CLASS] != own->e_ident[EI_CLASS] || header->e_machine != own->e_machine)
        return format(_("%s is built for another machine than this one"), name.c_str());
    // Position-independent executables have type ET_DYN, so accepting ET_EXEC alone would turn
    // them away.
    if (header->e_type != ET_EXEC && header->e_type != ET_DYN)
        return format(_("%s is an ELF file but not an executable (an object file or a core?)"), name.c_str());
    return {};
}

} // namespace conform
