// A teacher's reference, built as a submission is and recorded by the
// recorder in OUT/reference: what it is seen to do there is the contract
// that every check of the run then judges by.
#pragma once

#include <stdexcept>
#include <string>

namespace conform {

// Why a reference cannot be the contract: the teacher's to mend, not the
// checker's trouble.
class RefusedReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Returns the record's folder, or throws RefusedReference with why there is none: the
// reference is not one file, does not build, or does not give the
// recorder what it needs (a window, an ending on close).
std::string record_reference(const std::string &out, const std::string &path, bool source, bool sandboxed,
                             unsigned sandbox_id);

} // namespace conform
