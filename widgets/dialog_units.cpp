// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/dialog_units.h"

#include <QFontMetricsF>
#include <cmath>

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetricsF metrics(font);
    // With an average character width of 7 pixels, one x unit is 1.75 pixels, so a control 50
    // units wide comes to lround(87.5) = 88 pixels.
    m_dX = metrics.averageCharWidth() / 4.0;
    m_dY = metrics.height() / 8.0;
}

int CDialogUnits::X(int units) const
{
    return static_cast<int>(std::lround(units * m_dX));
}

int CDialogUnits::Y(int units) const
{
    return static_cast<int>(std::lround(units * m_dY));
}

QRect CDialogUnits::Rect(int x, int y, int width, int height) const
{
    return QRect(X(x), Y(y), X(width), Y(height));
}
