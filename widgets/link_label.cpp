// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/link_label.h"

#include "widgets/link_opener.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPalette>

// The default opener is created here, so a click works without SetOpener. m_fontLink starts as the
// current font until ApplyFont adds the underline.
CLinkLabel::CLinkLabel(QWidget* pParent)
    : QLabel(pParent), m_pOpener(std::make_unique<CLinkOpener>())
{
    // A plain static text: left and top aligned, no margins, so the text fills what it measures.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
    setContentsMargins(0, 0, 0, 0);
    setTextFormat(Qt::PlainText);
    setMouseTracking(true);
    m_fontLink = font();
}

CLinkLabel::~CLinkLabel() = default;

void CLinkLabel::SetOpener(std::unique_ptr<CLinkOpener> pOpener)
{
    m_pOpener = std::move(pOpener);
}

void CLinkLabel::Attach()
{
    // Whichever of target and text is empty is taken from the other. When both are set each is
    // kept, and when both are empty both stay empty.
    if (m_strTarget.isEmpty())
        m_strTarget = text();
    else if (text().isEmpty())
        setText(m_strTarget);
    // This is set before the Apply calls so that later setters take effect at once; ResizeToText
    // does nothing while it is false.
    m_bAttached = true;
    ApplyFont();
    ResizeToText();
    ApplyCursor();
    setToolTip(m_strTarget);
    ApplyColour();
}

void CLinkLabel::SetTarget(const QString& target)
{
    m_strTarget = target;
    if (m_bAttached)
    {
        ResizeToText();
        setToolTip(m_strTarget);
    }
}

void CLinkLabel::SetLinkColours(const QColor& link, const QColor& visited, const QColor& hover)
{
    m_clrLink = link;
    m_clrVisited = visited;
    m_clrHover = hover;
    if (m_bAttached)
        ApplyColour();
}

QColor CLinkLabel::GetHoverColour() const
{
    // An invalid hover colour falls back to the palette's active Highlight, so the hover colour
    // follows the system theme.
    return m_clrHover.isValid() ? m_clrHover
                                : palette().color(QPalette::Active, QPalette::Highlight);
}

void CLinkLabel::SetVisited(bool bVisited)
{
    m_bVisited = bVisited;
    if (m_bAttached)
        ApplyColour();
}

void CLinkLabel::SetCursorHandle(std::optional<QCursor> cursor)
{
    // An empty optional becomes the hand cursor, so m_hCursor always holds a cursor after this
    // call.
    m_hCursor =
        cursor ? std::move(cursor) : std::optional<QCursor>(QCursor(Qt::PointingHandCursor));
    if (m_bAttached)
        ApplyCursor();
}

void CLinkLabel::SetUnderline(bool bUnderline)
{
    m_bUnderline = bUnderline;
    if (m_bAttached)
        ApplyFont();
}

void CLinkLabel::SetSizeToText(bool bSizeToText)
{
    m_bSizeToText = bSizeToText;
    if (m_bAttached)
        ResizeToText();
}

QColor CLinkLabel::TextColour() const
{
    if (m_bMouseOver)
        return GetHoverColour();
    // Hover takes precedence over visited: a visited link under the mouse shows the hover colour.
    return m_bVisited ? m_clrVisited : m_clrLink;
}

void CLinkLabel::ApplyColour()
{
    QPalette colours = palette();
    // Both the Active and Inactive groups get the colour, so the link keeps it when its window
    // loses focus; the Disabled group is left as it was.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        colours.setColor(group, QPalette::WindowText, TextColour());
    setPalette(colours);
    // The background stays transparent: the dialog shows through.
    setAutoFillBackground(false);
    repaint();
}

void CLinkLabel::ApplyFont()
{
    // The font is rebuilt from the current font each time, so a font set after construction is
    // kept and only the underline changes.
    m_fontLink = font();
    m_fontLink.setUnderline(m_bUnderline);
    setFont(m_fontLink);
    update();
}

void CLinkLabel::ApplyCursor()
{
    if (!m_hCursor)
        m_hCursor = QCursor(Qt::PointingHandCursor);
    setCursor(*m_hCursor);
}

void CLinkLabel::ResizeToText()
{
    if (!m_bSizeToText || !m_bAttached)
        return;
    // The text is measured with the link font, underline included, so the size matches what is
    // drawn.
    const QSize textSize = QFontMetrics(m_fontLink).size(0, text());
    QRect rect = geometry();
    const Qt::Alignment align = alignment();
    if (align & Qt::AlignVCenter)
    {
        // For example, a rectangle 20 pixels high around text 14 pixels high loses (20 - 14) / 2 =
        // 3 pixels at both the top and the bottom.
        const int nShrink = (rect.height() - textSize.height()) / 2;
        rect.setTop(rect.top() + nShrink);
        rect.setBottom(rect.bottom() - nShrink);
    }
    else
    {
        // With top alignment the top edge stays where it is and the height becomes the text's
        // height.
        rect.setHeight(textSize.height());
    }
    if (align & Qt::AlignHCenter)
    {
        const int nShrink = (rect.width() - textSize.width()) / 2;
        rect.setLeft(rect.left() + nShrink);
        rect.setRight(rect.right() - nShrink);
    }
    else if (align & Qt::AlignRight)
    {
        // With right alignment the right edge stays where it is and only the left edge moves
        // inwards.
        rect.setLeft(rect.left() + rect.width() - textSize.width());
    }
    else
    {
        rect.setWidth(textSize.width());
    }
    setGeometry(rect);
}

void CLinkLabel::SetMouseOver(bool bOver)
{
    // This returns early when nothing changes, so moves inside the label repaint only when the
    // cursor crosses its edge.
    if (m_bMouseOver == bOver)
        return;
    m_bMouseOver = bOver;
    ApplyColour();
}

void CLinkLabel::enterEvent(QEnterEvent* pEvent)
{
    SetMouseOver(true);
    QLabel::enterEvent(pEvent);
}

void CLinkLabel::leaveEvent(QEvent* pEvent)
{
    SetMouseOver(false);
    QLabel::leaveEvent(pEvent);
}

void CLinkLabel::mouseMoveEvent(QMouseEvent* pEvent)
{
    // Mouse tracking, turned on in the constructor, delivers moves even with no button held. The
    // contains test also clears the hover when a drag leaves the rectangle.
    SetMouseOver(rect().contains(pEvent->position().toPoint()));
    QLabel::mouseMoveEvent(pEvent);
}

void CLinkLabel::mouseReleaseEvent(QMouseEvent* pEvent)
{
    // Only a left release inside the label opens the target, so pressing and dragging off cancels
    // the click. Other releases go on to QLabel.
    if (pEvent->button() == Qt::LeftButton && rect().contains(pEvent->position().toPoint()))
    {
        Click();
        return;
    }
    QLabel::mouseReleaseEvent(pEvent);
}

void CLinkLabel::Click()
{
    // With no opener the click counts as failed and beeps. A failed open also clears any earlier
    // visited state.
    m_bVisited = m_pOpener && m_pOpener->Open(m_strTarget);
    if (m_bVisited)
        SetVisited(true);
    else
        QApplication::beep();
}
