#pragma once

#include "files/register_words.h"

#include <cstddef>
#include <optional>
#include <string>

namespace evalq74::cli {

/// The configuration file's name of register field index (indexed like ParameterMap):
/// "[SECTION] Key", as the file and its error messages write it.
std::string FileFieldName(std::size_t index);

/// The file's section and key of register field index, apart.
std::pair<std::string, std::string> FileSectionAndKey(std::size_t index);

/// The first field whose value lies outside its field's range (a list with no item, a number
/// past its box), as "[SECTION] Key is V, outside MIN..MAX"; nullopt when all fit.
std::optional<std::string> FieldOutsideRange(const files::RegisterFieldValues& values);

} // namespace evalq74::cli
