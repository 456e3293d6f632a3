#pragma once

// The headers that nearly every window test compiles, parsed once for all of them (see
// tests/CMakeLists.txt). Qt Test stays out: its headers depend on each program's own test
// folder, so a header parsed once could not serve them all.
#include "app/form_evalq74_main.h"
#include "sim/pty_board.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>
