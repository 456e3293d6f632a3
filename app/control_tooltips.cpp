#include "app/control_tooltips.h"

#include "config/control_help.h"

#include <QString>
#include <QStringList>
#include <QWidget>

using namespace evalq74::config;

namespace evalq74::app {

QString ControlTooltip(const QString& component)
{
    const std::optional<ControlHelp> help = HelpOf(component.toStdString());
    if (!help)
        return {};
    auto html = [](const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); };
    // The sentence wraps; the facts under it (range, register and bits, key) keep a line each,
    // which also sets the width the sentence wraps at.
    QString text = QStringLiteral("<p style='white-space:nowrap'><b>%1</b></p>").arg(html(help->title));
    if (!help->lines.empty())
        text += QStringLiteral("<p>%1</p>").arg(html(help->lines.front()));
    QStringList facts;
    for (std::size_t i = 1; i < help->lines.size(); ++i)
        facts << html(help->lines[i]);
    if (!facts.isEmpty())
        text += QStringLiteral("<p style='white-space:nowrap'>%1</p>").arg(facts.join(QStringLiteral("<br>")));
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
