#pragma once

#include "imaging/Error.h"

#include <cstdio>
#include <cstdlib>

// Shared by the fuzz targets and their replay in the normal test run.
namespace tavix::fuzz {

// A broken promise of a reader is a finding like a crash: stop so the fuzzer keeps the input.
#define TAVIX_FUZZ_CHECK(condition)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// Runs one reader call. tavix::Error (ImageError included) is how the readers refuse bad input;
// any other exception escapes and ends the run as a finding.
template <typename Call> void ExpectOnlyTavixErrors(Call&& call) {
    try {
        call();
    } catch (const tavix::Error&) {
    }
}

} // namespace tavix::fuzz
