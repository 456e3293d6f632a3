#pragma once

#include <QString>

namespace evalq74::config {

/// Text of a calculated current or speed: rounded once to five significant digits or three
/// decimals (whichever keeps fewer digits, halves away from zero), shown with exactly three
/// decimals and '.', in exponent form past five integer digits. Any thread.
QString FormatCalculated(double value);

} // namespace evalq74::config
