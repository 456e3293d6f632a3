#pragma once

#include <stdexcept>

namespace evalq74::link {

/// An error that ends an operation with the board; its message is shown to the user as it stands.
class BoardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Message of the error raised when a reply does not come within the wait.
inline constexpr char BoardNoResponseMessage[] = "The board does not respond!";

/// Ends an operation whose link was lost under it (the device went away). The loss is told
/// once by its own message, so the error report shows nothing for it.
class LinkLostError : public BoardError {
public:
    LinkLostError() : BoardError("The link to the board was lost.") {}
};

} // namespace evalq74::link
