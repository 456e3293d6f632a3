#pragma once

#include "app/form_evalq74_main.h"
#include "app/load_chart.h"

#include <QImage>

/// What the window's own tests check and no user can see: the chart's off-screen bitmap, made at
/// start-up and freed when the window closes.
struct WindowTestSeam {
    static const QImage* ChartBitmap(TFormEvalQ74Main& window) { return window.Chart().Bitmap(); }
};
