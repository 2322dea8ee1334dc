// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QToolBar>
#include <QVector>

class QAction;

// The main window's toolbar with its own flat painting: a button shows no border until the
// mouse is over it, then rises; pressed and checked buttons are sunk; disabled buttons are
// embossed; a docked bar has a double gripper and etched separators. Buttons are the actions
// given to LoadToolBar, each drawn with its image from the toolbar bitmap.
class CToolBarEx : public QToolBar
{
    Q_OBJECT

public:
    explicit CToolBarEx(QWidget* parent = nullptr);
    ~CToolBarEx() override;

    // One entry per button, nullptr for a separator; the n-th button takes the n-th image of
    // `bitmap` (images of `imageSize`, side by side).
    void LoadToolBar(const QList<QAction*>& buttons, const QPixmap& bitmap,
                     QSize imageSize = QSize(16, 16));
    void SetFlatLook(bool bFlat);
    [[nodiscard]] bool IsFlatLook() const { return m_bFlat; }

    [[nodiscard]] int ButtonCount() const { return static_cast<int>(m_buttons.size()); }
    [[nodiscard]] bool IsSeparator(int index) const { return m_buttons[index].pAction == nullptr; }
    [[nodiscard]] QAction* ButtonAction(int index) const { return m_buttons[index].pAction; }
    // The button's rectangle in the toolbar's co-ordinates.
    [[nodiscard]] QRect ButtonRect(int index) const;
    [[nodiscard]] int ButtonAt(const QPoint& pos) const;
    // Index of the button under the mouse, -1 for none.
    [[nodiscard]] int HotButton() const { return m_nLastHit; }
    [[nodiscard]] bool IsLeaveTimerRunning() const { return m_nTimerId != 0; }
    [[nodiscard]] QSize ButtonSize() const { return m_sizeButton; }

    static constexpr int kLeaveTimerMs = 250;
    static constexpr int kSeparatorWidth = 8;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct SButton
    {
        QAction* pAction = nullptr;
        int nImage = -1;
    };

    class CButtonArea;

    void ReadSystemColours();
    void ComputeImageOffset();
    void OnActionChanged(QAction* pAction);
    static uint32_t StateWordOf(const QAction* pAction);
    [[nodiscard]] bool IsEnabled(int index) const;
    [[nodiscard]] bool IsPressed(int index) const;
    void SetHot(int index);
    void StopLeaveTimer();
    [[nodiscard]] QPixmap ImageOf(int index) const;
    [[nodiscard]] QPixmap EmbossMaskOf(int index, const QColor& colour) const;

    void PaintGripper(QPainter& p) const;
    void PaintSeparator(QPainter& p, const QRect& rect) const;
    void PaintButton(QPainter& p, int index, const QRect& rect) const;
    void PaintEtchedLine(QPainter& p, const QRect& rect) const;

    bool m_bFlat = true;
    QPoint m_ptImageOffset;
    QColor m_clrBtnFace;
    QColor m_clrBtnHilight;
    QColor m_clrBtnShadow;
    QColor m_clr3DLight;
    int m_nLastHit = -1;
    int m_nTimerId = 0;
    QVector<uint32_t> m_arrLastStyles;

    QVector<SButton> m_buttons;
    QPixmap m_bitmap;
    QSize m_sizeImage{16, 16};
    QSize m_sizeButton{23, 22};
    CButtonArea* m_pArea = nullptr;
    int m_nPressed = -1;
    QPoint m_ptMouse;
    bool m_bMouseInside = false;
};
