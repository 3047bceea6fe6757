// A teacher's reference, built as a submission is and recorded by the
// recorder in OUT/reference: what it is seen to do there is the contract
// that every check of the run then judges by.
#pragma once

#include "exercise.hpp"

#include <stdexcept>
#include <string>

namespace conform {

// Why a reference cannot be the contract: the teacher's to mend, not the
// checker's trouble.
class RefusedReference : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The record's folder, and the exercise as the notes beside the reference
// tell it; Exercise 1's where there are none and the reference's scene is
// Exercise 1's, as main.cpp's is.
struct RecordedReference {
    std::string record;
    Exercise exercise;
};

// Throws RefusedReference with why there is no record: the reference is
// not one file, does not build, has notes that will not do, or does not
// give the recorder what it needs (a window, an ending on close).
RecordedReference record_reference(const std::string &out, const std::string &path, bool source, bool sandboxed,
                                   unsigned sandbox_id);

} // namespace conform
