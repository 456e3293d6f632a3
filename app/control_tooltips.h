#pragma once

class QString;
class QWidget;

namespace evalq74::app {

/// The tooltip text of a control or caption label by its component name (rich text, so a long
/// sentence wraps); empty for a name without help.
QString ControlTooltip(const QString& component);

/// Gives every named widget under root that has help its tooltip.
void ApplyControlTooltips(QWidget& root);

} // namespace evalq74::app
