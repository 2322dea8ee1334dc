// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/toolbar_ex.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStatusTipEvent>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QTimerEvent>
#include <QToolTip>

namespace
{
// Paints a toolbar whose buttons are plain actions drawn from one strip bitmap, with flat, hot,
// pressed and embossed looks, and tracks the mouse itself instead of using tool buttons. An
// invisible CButtonArea reserves the buttons' room in the QToolBar layout; ButtonRect lays the
// buttons out from its top-left corner, and painting, hit testing and tooltips all go through
// ButtonRect. Mouse moves set the hot button and restart a repeating leave timer that clears it
// once the mouse has gone; a press and its release track one button and trigger its action. Each
// action's changed signal repaints a button only when its state word changed.
constexpr uint32_t kStateEnabled = 0x4;
// Enabled and checked are separate bits, so an action that is both gives the word 0x5.
constexpr uint32_t kStateChecked = 0x1;

// A one-pixel frame just inside `rect`: top and left edges in one colour, bottom and right in
// the other. Raised with the highlight first, sunk with the shadow first.
void DrawFrame(QPainter& p, const QRect& rect, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(rect.topLeft(), rect.topRight());
    p.drawLine(rect.topLeft(), rect.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(rect.bottomLeft(), rect.bottomRight());
    p.drawLine(rect.topRight(), rect.bottomRight());
}
} // namespace

// Holds the place of the buttons in the toolbar's layout. It paints nothing and takes no mouse
// events: the toolbar paints and tracks its buttons itself.
class CToolBarEx::CButtonArea : public QWidget
{
public:
    // Mouse events pass through to the toolbar, which does all hit testing, and the area paints no
    // background over what the toolbar drew.
    explicit CButtonArea(CToolBarEx* pBar) : QWidget(pBar), m_pBar(pBar)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // The length is the sum of the entries along the bar: with 23x22 buttons, three buttons and a
    // separator in a horizontal bar give 3*23+8 = 77 by 22.
    [[nodiscard]] QSize sizeHint() const override
    {
        int nLength = 0;
        for (int i = 0; i < m_pBar->ButtonCount(); ++i)
        {
            const bool bHorizontal = m_pBar->orientation() == Qt::Horizontal;
            const QSize button = m_pBar->ButtonSize();
            nLength += m_pBar->IsSeparator(i) ? kSeparatorWidth
                                              : (bHorizontal ? button.width() : button.height());
        }
        const QSize button = m_pBar->ButtonSize();
        return m_pBar->orientation() == Qt::Horizontal ? QSize(nLength, button.height())
                                                       : QSize(button.width(), nLength);
    }
    // A minimum equal to the hint keeps the layout from squeezing the area below the room
    // ButtonRect assumes.
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

private:
    CToolBarEx* m_pBar;
};

CToolBarEx::CToolBarEx(QWidget* parent) : QToolBar(parent)
{
    // Mouse tracking delivers moves with no button held, which hot tracking needs.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
    // The area's geometry becomes the origin of every ButtonRect.
    m_pArea = new CButtonArea(this);
    addWidget(m_pArea);
    ReadSystemColours();
    ComputeImageOffset();
    // Button lengths swap between width and height with the orientation, so the area's size hint
    // must be recomputed.
    connect(this, &QToolBar::orientationChanged, this,
            [this]
            {
                m_pArea->updateGeometry();
                update();
            });
}

CToolBarEx::~CToolBarEx()
{
    StopLeaveTimer();
}

void CToolBarEx::LoadToolBar(const QList<QAction*>& buttons, const QPixmap& bitmap, QSize imageSize)
{
    // Disconnecting the old actions keeps their changed signals from repainting indexes of the new
    // list.
    for (const SButton& button : m_buttons)
    {
        if (button.pAction)
            disconnect(button.pAction, nullptr, this, nullptr);
    }
    // Both lists stay one entry per button, indexed in step by OnActionChanged.
    m_buttons.clear();
    m_arrLastStyles.clear();
    m_bitmap = bitmap;
    m_sizeImage = imageSize;
    // A button is 7 pixels wider and 6 taller than its image: 16x16 images give 23x22 buttons.
    m_sizeButton = imageSize + QSize(7, 6);
    int nImage = 0;
    for (QAction* pAction : buttons)
    {
        SButton button;
        button.pAction = pAction;
        if (pAction)
        {
            // Only actions take images, so in {A, separator, B} B takes image 1.
            button.nImage = nImage++;
            connect(pAction, &QAction::changed, this,
                    [this, pAction] { OnActionChanged(pAction); });
        }
        m_buttons.append(button);
        m_arrLastStyles.append(StateWordOf(pAction));
    }
    // Old indexes mean nothing in the new list, so no button stays hot.
    m_nLastHit = -1;
    ComputeImageOffset();
    m_pArea->updateGeometry();
    update();
}

void CToolBarEx::SetFlatLook(bool bFlat)
{
    if (bFlat == m_bFlat)
        return;
    m_bFlat = bFlat;
    update();
}

void CToolBarEx::ReadSystemColours()
{
    const QPalette pal = palette();
    m_clrBtnFace = pal.color(QPalette::Button);
    m_clrBtnHilight = pal.color(QPalette::Light);
    m_clrBtnShadow = pal.color(QPalette::Dark);
    m_clr3DLight = pal.color(QPalette::Midlight);
    // When Midlight equals the face, a pressed button the mouse is not over would not stand out,
    // so the highlight is used.
    if (m_clr3DLight == m_clrBtnFace)
        m_clr3DLight = m_clrBtnHilight;
}

void CToolBarEx::ComputeImageOffset()
{
    // For 16x16 images in 23x22 buttons, (23-16)/2 = 3 and (22-16)/2 = 3; an odd remainder puts
    // the spare pixel right or below.
    m_ptImageOffset = QPoint((m_sizeButton.width() - m_sizeImage.width()) / 2,
                             (m_sizeButton.height() - m_sizeImage.height()) / 2);
}

QRect CToolBarEx::ButtonRect(int index) const
{
    const QPoint origin = m_pArea->geometry().topLeft();
    const bool bHorizontal = orientation() == Qt::Horizontal;
    int nPos = 0;
    for (int i = 0; i < index; ++i)
    {
        // Example, horizontal with 23x22 buttons: in {button, separator, button}, index 2 starts
        // 23+8 = 31 pixels past the area's left edge and is 23 wide.
        nPos += IsSeparator(i) ? kSeparatorWidth
                               : (bHorizontal ? m_sizeButton.width() : m_sizeButton.height());
    }
    if (bHorizontal)
    {
        const int nWidth = IsSeparator(index) ? kSeparatorWidth : m_sizeButton.width();
        return QRect(origin + QPoint(nPos, 0), QSize(nWidth, m_sizeButton.height()));
    }
    const int nHeight = IsSeparator(index) ? kSeparatorWidth : m_sizeButton.height();
    return QRect(origin + QPoint(0, nPos), QSize(m_sizeButton.width(), nHeight));
}

int CToolBarEx::ButtonAt(const QPoint& pos) const
{
    for (int i = 0; i < ButtonCount(); ++i)
    {
        // Separators never hit, so a point on one gives -1.
        if (!IsSeparator(i) && ButtonRect(i).contains(pos))
            return i;
    }
    return -1;
}

uint32_t CToolBarEx::StateWordOf(const QAction* pAction)
{
    if (!pAction)
        return 0;
    // The word is only compared for change, so hiding or showing an action also repaints its
    // button.
    return (pAction->isEnabled() ? kStateEnabled : 0) | (pAction->isChecked() ? kStateChecked : 0) |
           (pAction->isVisible() ? 0 : 0x8);
}

bool CToolBarEx::IsEnabled(int index) const
{
    // Precondition: index is in range.
    return !IsSeparator(index) && m_buttons[index].pAction->isEnabled();
}

bool CToolBarEx::IsPressed(int index) const
{
    if (IsSeparator(index))
        return false;
    // A held button looks pressed only while the mouse is inside it, so dragging off shows it
    // raised again; a checked action always looks pressed.
    const bool bMouseDown = index == m_nPressed && ButtonRect(index).contains(m_ptMouse);
    return bMouseDown || m_buttons[index].pAction->isChecked();
}

// A command-state change repaints only the buttons whose state word changed.
void CToolBarEx::OnActionChanged(QAction* pAction)
{
    // Every entry is searched, since one action may be given more than once.
    for (int i = 0; i < ButtonCount(); ++i)
    {
        if (m_buttons[i].pAction != pAction)
            continue;
        const uint32_t nWord = StateWordOf(pAction);
        if (nWord != m_arrLastStyles[i])
        {
            m_arrLastStyles[i] = nWord;
            // A button disabled while hot loses the hot state, which also clears its status
            // prompt.
            if (!pAction->isEnabled() && m_nLastHit == i)
                SetHot(-1);
            update(ButtonRect(i));
        }
    }
}

void CToolBarEx::SetHot(int index)
{
    if (index == m_nLastHit)
        return;
    if (m_nLastHit >= 0)
        update(ButtonRect(m_nLastHit));
    m_nLastHit = index;
    if (index >= 0)
        update(ButtonRect(index));
    // The hot button's status-bar prompt; an empty one brings back the idle text.
    const QString prompt = index >= 0 ? m_buttons[index].pAction->statusTip() : QString();
    // A status tip event the toolbar does not take goes on to its parents, where a main window can
    // show it.
    QStatusTipEvent tip(prompt);
    QApplication::sendEvent(this, &tip);
}

void CToolBarEx::StopLeaveTimer()
{
    if (m_nTimerId != 0)
    {
        killTimer(m_nTimerId);
        m_nTimerId = 0;
    }
}

void CToolBarEx::mouseMoveEvent(QMouseEvent* event)
{
    m_ptMouse = event->position().toPoint();
    m_bMouseInside = true;
    // Hot tracking and the leave timer exist only in the flat look; otherwise every button is
    // drawn raised.
    if (m_bFlat)
    {
        int nHot = -1;
        for (int i = 0; i < ButtonCount(); ++i)
        {
            if (IsEnabled(i) && ButtonRect(i).contains(m_ptMouse))
                nHot = i;
        }
        SetHot(nHot);
        // IsPressed depends on where the mouse is, so the held button is repainted on every move.
        if (m_nPressed >= 0)
            update(ButtonRect(m_nPressed));
        // Restarted on each move, the timer first fires kLeaveTimerMs after the last move and
        // repeats until stopped.
        StopLeaveTimer();
        m_nTimerId = startTimer(kLeaveTimerMs);
    }
    QToolBar::mouseMoveEvent(event);
}

void CToolBarEx::mousePressEvent(QMouseEvent* event)
{
    const int index = ButtonAt(event->position().toPoint());
    // Only a left press on an enabled button is consumed; any other press, such as on the gripper,
    // goes to QToolBar.
    if (event->button() == Qt::LeftButton && index >= 0 && IsEnabled(index))
    {
        m_ptMouse = event->position().toPoint();
        m_nPressed = index;
        update(ButtonRect(index));
        return;
    }
    QToolBar::mousePressEvent(event);
}

void CToolBarEx::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_nPressed >= 0)
    {
        const int index = m_nPressed;
        m_nPressed = -1;
        update(ButtonRect(index));
        // The action triggers only when the release lands inside the same, still enabled button,
        // so moving off before releasing cancels.
        if (ButtonRect(index).contains(event->position().toPoint()) && IsEnabled(index))
            m_buttons[index].pAction->trigger();
        return;
    }
    QToolBar::mouseReleaseEvent(event);
}

void CToolBarEx::leaveEvent(QEvent* event)
{
    // The leave timer takes the hot button away; this only records that the mouse has gone.
    m_bMouseInside = false;
    QToolBar::leaveEvent(event);
}

void CToolBarEx::timerEvent(QTimerEvent* event)
{
    // Other timers, and this one while no button is hot, go to the base class.
    if (event->timerId() != m_nTimerId || m_nLastHit < 0)
    {
        QToolBar::timerEvent(event);
        return;
    }
    // Still over the toolbar: the leave event has not come.
    if (m_bMouseInside)
        return;
    SetHot(-1);
    StopLeaveTimer();
}

void CToolBarEx::changeEvent(QEvent* event)
{
    QToolBar::changeEvent(event);
    // The colours come from the palette, so they are read again before the repaint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
    {
        ReadSystemColours();
        update();
    }
}

bool CToolBarEx::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip)
    {
        auto* pHelp = static_cast<QHelpEvent*>(event);
        const int index = ButtonAt(pHelp->pos());
        // Passing the button's rect hides the tip once the mouse leaves that button.
        if (index >= 0 && !m_buttons[index].pAction->toolTip().isEmpty())
            QToolTip::showText(pHelp->globalPos(), m_buttons[index].pAction->toolTip(), this,
                               ButtonRect(index));
        else
            QToolTip::hideText();
        // Handled either way, so QToolBar never shows a tooltip of its own.
        return true;
    }
    return QToolBar::event(event);
}

QPixmap CToolBarEx::ImageOf(int index) const
{
    const int nImage = m_buttons[index].nImage;
    const qreal dpr = m_bitmap.devicePixelRatio();
    // The source is in device pixels: image 3 of 16x16 at ratio 2 starts at x = 96 and is 32x32.
    const QRect source(QPoint(qRound(nImage * m_sizeImage.width() * dpr), 0), m_sizeImage * dpr);
    QPixmap image = m_bitmap.copy(source);
    image.setDevicePixelRatio(dpr);
    return image;
}

// The image's shape in one colour: its dark pixels. Light pixels drop out of the mask as a
// button's face and highlight pixels do, so the outlines and details stay readable.
QPixmap CToolBarEx::EmbossMaskOf(int index, const QColor& colour) const
{
    QImage image = ImageOf(index).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
    {
        auto* pLine = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
        {
            const QRgb px = pLine[x];
            // Ink is mostly opaque (alpha 128 or more) and dark (grey under 160): grey 50 takes
            // `colour`, grey 200 drops out.
            const bool bInk = qAlpha(px) >= 128 && qGray(px) < 160;
            pLine[x] = bInk ? colour.rgb() : qRgba(0, 0, 0, 0);
        }
    }
    QPixmap mask = QPixmap::fromImage(image);
    mask.setDevicePixelRatio(m_bitmap.devicePixelRatio());
    return mask;
}

void CToolBarEx::paintEvent(QPaintEvent* event)
{
    // Without the flat look, or without a bitmap, QToolBar paints its own frame and handle first.
    if (!m_bFlat || m_bitmap.isNull())
        QToolBar::paintEvent(event);
    if (m_bitmap.isNull())
        return;
    QPainter p(this);
    if (m_bFlat)
    {
        // The flat look covers the whole bar in the face colour and draws its own gripper.
        p.fillRect(rect(), m_clrBtnFace);
        PaintGripper(p);
    }
    for (int i = 0; i < ButtonCount(); ++i)
    {
        const QRect r = ButtonRect(i);
        // Only buttons within the exposed region are drawn, so single-button updates stay cheap.
        if (!event->rect().intersects(r))
            continue;
        // A hidden action keeps its room but is not drawn.
        if (IsSeparator(i))
            PaintSeparator(p, r);
        else if (m_buttons[i].pAction->isVisible())
            PaintButton(p, i, r);
    }
}

void CToolBarEx::PaintGripper(QPainter& p) const
{
    if (isFloating() || !isMovable())
        return;
    QStyleOptionToolBar option;
    initStyleOption(&option);
    const QRect handle = style()->subElementRect(QStyle::SE_ToolBarHandle, &option, this);
    if (!handle.isValid())
        return;
    // Two raised bars, 3 pixels thick each, side by side along the bar's leading edge.
    const bool bHorizontal = orientation() == Qt::Horizontal;
    for (int i = 0; i < 2; ++i)
    {
        // Example: a handle centred at x = 5 gives bars starting at x = 2 and x = 5, each 3 wide
        // and inset 2 pixels at both ends.
        const QRect bar =
            bHorizontal
                ? QRect(handle.center().x() - 3 + 3 * i, handle.top() + 2, 3, handle.height() - 4)
                : QRect(handle.left() + 2, handle.center().y() - 3 + 3 * i, handle.width() - 4, 3);
        p.fillRect(bar, m_clrBtnFace);
        DrawFrame(p, bar, m_clrBtnHilight, m_clrBtnShadow);
    }
}

void CToolBarEx::PaintEtchedLine(QPainter& p, const QRect& rect) const
{
    DrawFrame(p, rect, m_clrBtnShadow, m_clrBtnHilight);
}

void CToolBarEx::PaintSeparator(QPainter& p, const QRect& r) const
{
    if (r.width() > kSeparatorWidth && r.height() > kSeparatorWidth)
        return;
    if (orientation() == Qt::Horizontal)
    {
        // Two columns at the middle, shadow first: an 8-wide separator at x = 0 has centre 3, so
        // columns 2 and 3.
        const int nMid = r.center().x();
        PaintEtchedLine(p, QRect(QPoint(nMid - 1, r.top()), QPoint(nMid, r.bottom())));
    }
    else
    {
        const int nMid = r.center().y();
        PaintEtchedLine(p, QRect(QPoint(r.left(), nMid - 1), QPoint(r.right(), nMid)));
    }
}

void CToolBarEx::PaintButton(QPainter& p, int index, const QRect& r) const
{
    const bool bPressed = IsPressed(index);
    const bool bEnabled = IsEnabled(index);
    // Without the flat look every button keeps its raised frame, as standard buttons do.
    const bool bHot = !m_bFlat || (m_bMouseInside && r.contains(m_ptMouse));
    // A pressed button the mouse is not over, such as a checked one, gets the lighter background.
    const QColor background = (bPressed && !bHot) ? m_clr3DLight : m_clrBtnFace;
    const int nImageX = (r.width() - m_sizeImage.width()) / 2;

    p.fillRect(r, background);
    // Pressed is sunk, hot and enabled is raised, enabled and idle gets a face-coloured frame that
    // hides the border, disabled gets none.
    if (bPressed)
    {
        DrawFrame(p, r, m_clrBtnShadow, m_clrBtnHilight);
        if (!bHot)
            DrawFrame(p, r.adjusted(1, 1, -1, -1), m_clrBtnFace, m_clrBtnFace);
    }
    else if (bHot && bEnabled)
    {
        DrawFrame(p, r, m_clrBtnHilight, m_clrBtnShadow);
    }
    else if (bEnabled)
    {
        DrawFrame(p, r, m_clrBtnFace, m_clrBtnFace);
    }

    // A pressed image moves one pixel right and down.
    const int nShift = bPressed ? 1 : 0;
    const QPoint at(r.left() + nImageX + nShift, r.top() + m_ptImageOffset.y() + nShift);
    if (bEnabled)
    {
        p.drawPixmap(at, ImageOf(index));
        return;
    }
    // Embossed: the image's shape in the highlight colour one pixel down and right, then in the
    // shadow colour in place.
    p.fillRect(r, m_clrBtnFace);
    p.drawPixmap(at + QPoint(1, 1), EmbossMaskOf(index, m_clrBtnHilight));
    p.drawPixmap(at, EmbossMaskOf(index, m_clrBtnShadow));
}
