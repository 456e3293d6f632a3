/*
 * Lists the link's datagrams as text, with a ring between the two. While the window is visible the
 * link records into the ring, and a timer has refresh copy what came since position_, turn it into
 * lines and append them. The ring and the line maker exist only from the first show on, so the
 * methods that need them check for the ring first. Copying and saving work on the text shown, not
 * on the ring.
 */
#include "app/traffic_window.h"

#include "app/error_guard.h"
#include "files/export_file.h"
#include "link/board_link.h"
#include "platform/file_name.h"
#include "platform/file_write.h"
#include "platform/tick_counter.h"
#include "ui/msg_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace evalq74::config;
using namespace evalq74::link;

namespace evalq74::app {

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* widget = new QPushButton(caption, parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setAutoDefault(false);
    return widget;
}

} // namespace

// An empty clock falls back to the platform's tick count; a caller may pass its own to control the
// times.
TrafficWindow::TrafficWindow(BoardLink& link, QWidget* parent, Clock clock)
    : QWidget(parent, Qt::Window),
      SaveDialog(FileDialog::Kind::Save, QStringLiteral("Save board traffic"),
                 QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"), QStringLiteral("txt"),
                 {.OverwritePrompt = true, .PathMustExist = true, .FileMustExist = false, .Resizable = true}),
      link_(&link), clock_(clock ? std::move(clock) : Clock(evalq74::platform::TickCountMs))
{
    setObjectName(QStringLiteral("FormBoardTraffic"));
    setWindowTitle(QStringLiteral("Board traffic"));
    resize(1080, 420);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("TrafficText"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Past this many lines the text drops its oldest ones from the top, so a window left open does
    // not grow without end.
    text_->setMaximumBlockCount(MaximumLines);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    showPolls_ = new QCheckBox(QStringLiteral("Show &polls"), this);
    showPolls_->setObjectName(QStringLiteral("CheckTrafficShowPolls"));
    showPolls_->setToolTip(QStringLiteral("Lists every poll request and reply; clear, the polls of each second share one "
                                          "line with their counts."));
    pause_ = button(this, "BtnTrafficPause", QStringLiteral("P&ause"));
    pause_->setCheckable(true);
    pause_->setToolTip(QStringLiteral("Holds the list still; what comes meanwhile is listed when it goes on."));
    QPushButton* copy = button(this, "BtnTrafficCopy", QStringLiteral("&Copy"));
    copy->setToolTip(QStringLiteral("Copies the selected lines, or all of them when none are selected."));
    QPushButton* save = button(this, "BtnTrafficSave", QStringLiteral("Save as &text..."));
    save->setToolTip(QStringLiteral("Writes the lines shown into a text file."));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(showPolls_);
    buttons->addStretch(1);
    buttons->addWidget(pause_);
    buttons->addWidget(copy);
    buttons->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
    layout->addLayout(buttons);

    // Not started here: showEvent does that, as there is no ring to read before.
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setObjectName(QStringLiteral("TrafficRefreshTimer"));
    refreshTimer_->setInterval(RefreshMs);
    connect(refreshTimer_, &QTimer::timeout, this, Guarded([this] { refresh(); }));
    connect(showPolls_, &QCheckBox::toggled, this, Guarded([this](bool) { showAgain(); }));
    connect(pause_, &QPushButton::toggled, this, Guarded([this](bool paused) {
                pause_->setText(paused ? QStringLiteral("Go &on") : QStringLiteral("P&ause"));
                if (paused) {
                    // Only the timer rests; the link goes on recording into the ring, so a pause
                    // longer than the ring can hold loses its oldest datagrams, and refresh tells
                    // how many.
                    refreshTimer_->stop();
                } else if (isVisible()) {
                    // Lists what came during the pause at once instead of one interval later. In a
                    // hidden window nothing starts here; the next showEvent starts the timer.
                    refresh();
                    refreshTimer_->start();
                }
            }));
    connect(copy, &QPushButton::clicked, this, Guarded([this] { copyText(); }));
    connect(save, &QPushButton::clicked, this, Guarded([this] { saveText(); }));
}

TrafficWindow::~TrafficWindow()
{
    // The link holds a plain pointer to the ring, so it must let go before the members are
    // destroyed.
    listen(false);
}

void TrafficWindow::listen(bool on)
{
    if (link_)
        link_->SetTrafficListener(on ? ring_.get() : nullptr);
}

QString TrafficWindow::Text() const
{
    return text_->toPlainText();
}

void TrafficWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // First show only. Later shows keep the ring, the origin and position_, so the list goes on
    // where it stopped and its times keep one starting point.
    if (!ring_) {
        ring_ = std::make_unique<TrafficRing>(RingCapacity);
        originMs_ = clock_();
        lines_.emplace(originMs_, showPolls_->isChecked());
    }
    listen(true);
    if (!pause_->isChecked())
        refreshTimer_->start();
}

void TrafficWindow::hideEvent(QHideEvent* event)
{
    // Recording stops first, so the refresh below takes in the last datagram there will be.
    listen(false);
    refreshTimer_->stop();
    // What was heard until now is listed, so a window shown again goes on from there.
    if (!pause_->isChecked()) {
        refresh();
        std::vector<std::string> out;
        lines_->Finish(out);
        append(out);
    }
    QWidget::hideEvent(event);
}

void TrafficWindow::append(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return;
    std::string joined;
    // Line ends go between the lines only, as appendPlainText starts a new paragraph itself: "a"
    // and "b" become "a\nb" and add exactly two lines, in a single update of the text.
    for (const std::string& line : lines) {
        if (!joined.empty())
            joined += '\n';
        joined += line;
    }
    text_->appendPlainText(QString::fromStdString(joined));
}

void TrafficWindow::refresh()
{
    if (!ring_)
        return;
    // taken_ is reused from one refresh to the next, so the entries already listed must go first.
    taken_.clear();
    const std::uint64_t lost = ring_->CopySince(position_, taken_);
    position_ = ring_->Recorded();
    std::vector<std::string> out;
    // The line maker is finished before the notice goes in, so that lines begun before the gap
    // stand above it and the entries after the gap below.
    if (lost > 0) {
        lines_->Finish(out);
        out.push_back("(" + std::to_string(lost) + " datagrams not listed: more came than the window keeps)");
    }
    for (const TrafficEntry& entry : taken_)
        lines_->Add(entry, out);
    // Runs even when no entry came, since the clock alone can complete a line that sums up a
    // second of polls.
    lines_->Flush(clock_(), out);
    append(out);
}

void TrafficWindow::showAgain()
{
    if (!ring_)
        return;
    // Every datagram still kept, listed anew the way now chosen.
    text_->clear();
    // A new line maker drops any half-gathered poll line of the old one, whose datagrams are read
    // again below; the same origin keeps the times comparable.
    lines_.emplace(originMs_, showPolls_->isChecked());
    // Starting at the oldest entry kept, not at 0, keeps datagrams long overwritten from being
    // reported as lost again.
    position_ = ring_->Oldest();
    refresh();
}

void TrafficWindow::copyText()
{
    QString selected = text_->textCursor().selectedText();
    // A selection's line ends come as paragraph separators.
    QApplication::clipboard()->setText(selected.isEmpty() ? text_->toPlainText()
                                                          : selected.replace(QChar::ParagraphSeparator, u'\n'));
}

void TrafficWindow::saveText()
{
    if (!SaveDialog.Execute(this))
        return;
    // Taken after the dialog closes, so lines the timer added while it was open are saved too.
    QString text = text_->toPlainText();
    // The text has no line end after its last line, so "a" is written as "a\n"; an empty list
    // gives an empty file.
    if (!text.isEmpty())
        text += u'\n';
    const QByteArray bytes = text.toUtf8();
    const std::error_code error = evalq74::platform::WriteFileWhole(
        evalq74::platform::FileNameBytes(SaveDialog.FileName.toStdU16String()),
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (error)
        ShowMessageDialog(evalq74::files::FileWriteErrorText(SaveDialog.FileName, error), MessageKind::Error,
                          MessageButtons{MessageButton::OK}, 0);
}

} // namespace evalq74::app
