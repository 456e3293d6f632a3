#pragma once

// The main window's widgets for a test, found by their objectNames as a user's tool finds them.
#include "app/form_ui.h"

#include <QWidget>

inline evalq74::app::FormUi Named(const QWidget& window)
{
    return evalq74::app::FindFormUi(window);
}
