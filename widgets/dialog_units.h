// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// Dialog units of a font: x is a quarter of its average character width, y an eighth of its
// height, as dialog templates measure their controls. The font's exact (fractional) metrics are
// used and each position rounded once, so a wide dialog does not drift by the rounding of the
// character width.
class CDialogUnits
{
public:
    explicit CDialogUnits(const QFont& font);

    [[nodiscard]] int X(int units) const;
    [[nodiscard]] int Y(int units) const;
    [[nodiscard]] QRect Rect(int x, int y, int width, int height) const;
    [[nodiscard]] QSize Size(int width, int height) const { return QSize(X(width), Y(height)); }

private:
    double m_dX;
    double m_dY;
};
