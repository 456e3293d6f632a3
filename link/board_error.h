#pragma once

#include <stdexcept>

/// An error that ends an operation with the board; its message is shown to the user as it stands.
class BoardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Message of the error raised when a reply does not come within the wait.
inline constexpr char BoardNoResponseMessage[] = "The board does not respond!";
