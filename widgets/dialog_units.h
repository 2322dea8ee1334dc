#pragma once

#include <QFont>
#include <QRect>

// Dialog units of a font: x is a quarter of its average character width, y an eighth of its
// height, as dialog templates measure their controls.
class CDialogUnits
{
public:
    explicit CDialogUnits(const QFont& font);

    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int width, int height) const;

private:
    double m_dX;
    double m_dY;
};
