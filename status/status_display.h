#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace evalq74::status {

/// The DRVSTATUS texts and lamps, in the order they are shown.
enum StatusElement : std::size_t {
    /// fluxTrim text (StaticDrvStatusFT).
    ShowFluxTrim,
    /// loadWatch text (StaticDrvStatusLW).
    ShowLoadWatch,
    /// Microstep text (StaticDrvStatusMStep).
    ShowMicroStep,
    /// Phase U lamp.
    ShowPhaseU,
    /// Phase V lamp.
    ShowPhaseV,
    /// Flag lamps, one per StatusFlag, from STST to the loadWatch flag.
    ShowFirstFlag,
    /// LW_TST pin lamp.
    ShowLwTestPin = ShowFirstFlag + 6,
    /// Number of elements.
    StatusElementCount,
};

/// The value each status element should show (a number for a text, a colour for a lamp) and
/// the value it shows now, so a display runs only for what changed, however often it was decoded.
class StatusDisplayValues {
public:
    /// Starts with every element showing, and due to show, initial[element].
    explicit StatusDisplayValues(const std::array<int, StatusElementCount> &initial = {})
        : latest_(initial), shown_(initial)
    {
    }

    /// Records the newest value of element; true when something is now waiting to be shown.
    bool Set(StatusElement element, int value)
    {
        latest_[element] = value;
        const std::uint32_t bit = std::uint32_t{1} << element;
        if (value != shown_[element])
            waiting_ |= bit;
        else
            waiting_ &= ~bit;
        return waiting_ != 0;
    }

    /// True while an element's newest value is not shown yet.
    bool Waiting() const { return waiting_ != 0; }

    /// The newest value of element.
    int Latest(StatusElement element) const { return latest_[element]; }

    /// Calls show(element, value) for each element whose newest value is not shown yet, in element order, and counts it shown.
    template <typename Show>
    void ShowWaiting(Show show)
    {
        std::uint32_t waiting = waiting_;
        waiting_ = 0;
        for (std::size_t e = 0; waiting != 0; ++e, waiting >>= 1) {
            if ((waiting & 1u) == 0)
                continue;
            shown_[e] = latest_[e];
            show(static_cast<StatusElement>(e), latest_[e]);
        }
    }

private:
    std::array<int, StatusElementCount> latest_;
    std::array<int, StatusElementCount> shown_;
    std::uint32_t waiting_ = 0;
};

} // namespace evalq74::status
