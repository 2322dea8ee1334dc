// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

// The folder browser of the folder commands: it opens at the folder chosen last time (`BinPath`),
// shows `title` and lets the user pick one folder. The chosen folder is remembered in `BinPath`
// at once, whatever the command does next. Empty when nothing was chosen.
QString ChooseFolder(QWidget* pOwner, const QString& title);
