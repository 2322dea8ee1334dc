#pragma once

#include <QIcon>
#include <QPixmap>

// Resource 128: the toolbar's images, 16 images of 16 by 16 in button order; the 2x drawing on a
// screen of device pixel ratio above 1.
QPixmap ToolBarBitmap(qreal devicePixelRatio = 1.0);
// Icon 128 (main window) and icon 129 (document window).
QIcon MainIcon();
QIcon DocumentIcon();
