/*
 * Converts the control table's UTF-8 views to Qt strings, passing the length because a view need
 * not be null-terminated.
 */
#include "config/control_table.h"

namespace evalq74::config {

QString ControlText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList ControlItems(const ControlRow &row)
{
    QStringList list;
    for (const std::string_view item : row.items)
        list << ControlText(item);
    return list;
}

} // namespace evalq74::config
