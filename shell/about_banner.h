// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

// The about box's banner: 275 by 82 pixels, 24 bits per pixel, drawn in code.
class CAboutBanner
{
public:
    static constexpr int kWidth = 275;
    static constexpr int kHeight = 82;

    static QImage Draw();
};
