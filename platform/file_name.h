#pragma once

#include <string>
#include <string_view>

namespace evalq74::platform {

/// A file or device name's bytes as UTF-16 text that gives the same bytes back: valid UTF-8 is
/// decoded, each byte that is not part of valid UTF-8 becomes the lone surrogate U+DC00 + byte,
/// so a name in another encoding survives the trip through the user interface. Any thread.
std::u16string FileNameText(std::string_view bytes);

/// The bytes of a name made by FileNameText (or typed): lone surrogates U+DC80 to U+DCFF become
/// their byte again, everything else is UTF-8. Any thread.
std::string FileNameBytes(std::u16string_view text);

} // namespace evalq74::platform
