// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>

// The toolbar's images: 16 images of 16 by 16 in button order; the 2x drawing on a screen of
// device pixel ratio above 1.
QPixmap ToolBarBitmap(qreal devicePixelRatio = 1.0);
// The main window's icon and the document windows' icon.
QIcon MainIcon();
QIcon DocumentIcon();
