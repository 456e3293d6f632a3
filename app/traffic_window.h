#pragma once

#include "app/file_dialogs.h"
#include "config/traffic_lines.h"
#include "link/traffic.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace evalq74::link {
class BoardLink;
}

namespace evalq74::app {

/// View > Board traffic: every datagram of the link as a text line, as it goes (see
/// config::TrafficLines), with the polls folded a second a line unless "Show polls" is ticked.
/// Not modal. It listens to the link only while it is shown, so a closed window costs the
/// exchanges nothing; the lines are taken from the ring a few times a second. UI thread only.
class TrafficWindow : public QWidget
{
    Q_OBJECT
public:
    /// Reads the tick count in ms, as the link stamps its datagrams.
    using Clock = std::function<std::uint32_t()>;

    /// Entries the ring keeps: a little over a minute of polling at full pace.
    static constexpr std::size_t RingCapacity = 1u << 17;
    /// Lines the view keeps; older ones scroll away.
    static constexpr int MaximumLines = 100000;
    /// Period of taking new lines, ms.
    static constexpr int RefreshMs = 200;

    /// A window over link's traffic, a tool window of parent.
    TrafficWindow(evalq74::link::BoardLink& link, QWidget* parent, Clock clock = {});
    ~TrafficWindow() override;

    /// "Save board traffic".
    FileDialog SaveDialog;

    /// The lines shown, one a line.
    QString Text() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void showAgain();
    void copyText();
    void saveText();
    void append(const std::vector<std::string>& lines);

    // The link may go before this window does (both belong to the main window), so it is
    // looked at through a guard.
    QPointer<evalq74::link::BoardLink> link_;
    void listen(bool on);
    Clock clock_;
    std::unique_ptr<evalq74::link::TrafficRing> ring_;
    std::optional<evalq74::config::TrafficLines> lines_;
    std::uint32_t originMs_ = 0;
    std::uint64_t position_ = 0;
    std::vector<evalq74::link::TrafficEntry> taken_;
    QPlainTextEdit* text_ = nullptr;
    QCheckBox* showPolls_ = nullptr;
    QPushButton* pause_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
};

} // namespace evalq74::app
