/*
 * Halves each axis's spare space to find the frame's corner.
 */
#include "app/window_placement.h"

#include <algorithm>

namespace evalq74::app {

QPoint PlacedWindowCorner(const QRect& available, const QSize& frameSize)
{
    // A 1200-wide frame on 1000 gives -100, raised to 0.
    const int x = available.left() + std::max(0, (available.width() - frameSize.width()) / 2);
    const int y = available.top() + std::max(0, (available.height() - frameSize.height()) / 2);
    return {x, y};
}

} // namespace evalq74::app
