#pragma once

#include <stdexcept>
#include <string>

namespace tavix {

// Every failure the program reports to the user is one of these; the event loop's general
// error report shows what() in a message box.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A picture that cannot be decoded: damaged, truncated, unsupported or over the pixel limit.
class ImageError : public Error {
public:
    using Error::Error;
};

} // namespace tavix
