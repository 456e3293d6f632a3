#include "app/control_tooltips.h"

#include "config/control_help.h"

#include <QString>
#include <QWidget>

using namespace evalq74::config;

namespace evalq74::app {

QString ControlTooltip(const QString& component)
{
    const std::optional<ControlHelp> help = HelpOf(component.toStdString());
    if (!help)
        return {};
    auto html = [](const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); };
    QString text = QStringLiteral("<p><b>%1</b></p>").arg(html(help->title));
    for (const std::string& line : help->lines)
        text += QStringLiteral("<p>%1</p>").arg(html(line));
    return text;
}

void ApplyControlTooltips(QWidget& root)
{
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        const QString tip = ControlTooltip(widget->objectName());
        if (!tip.isEmpty())
            widget->setToolTip(tip);
    }
}

} // namespace evalq74::app
