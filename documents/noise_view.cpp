// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/noise_view.h"

#include "documents/encoded_display.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <string_view>

namespace
{
// The space around the text, as the edit view leaves it.
constexpr int kMargin = 4;
} // namespace

// No horizontal bar is needed because rows always wrap at the viewport width. StrongFocus lets the
// view take the scrolling keys.
CNoiseView::CNoiseView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
}

// Resetting the cached width makes Rewrap wrap the new text even when the width is unchanged.
// Rewrap's kept scroll position, which refers to the old text, is then overwritten with 0.
void CNoiseView::SetText(const QString& text)
{
    m_strText = text;
    m_nWrapWidth = -1;
    Rewrap();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

// The table has one entry per UTF-16 code unit, filled with -1 by Rewrap, so any char16_t indexes
// it safely. Each character is measured once per font.
double CNoiseView::Advance(char16_t ch)
{
    float& w = m_advances[ch];
    if (w < 0)
        w = static_cast<float>(QFontMetricsF(font()).horizontalAdvance(QChar(ch)));
    return w;
}

int CNoiseView::RowHeight() const
{
    return QFontMetrics(font()).lineSpacing();
}

void CNoiseView::Rewrap()
{
    // The wrap width is the viewport less a margin on each side, at least 1. For example, a
    // viewport 208 wide wraps at 200.
    const int nWidth = std::max(1, viewport()->width() - 2 * kMargin);
    // A resize that keeps the width, such as a height change, skips the costly rewrap of the whole
    // text.
    if (nWidth == m_nWrapWidth)
        return;
    // The row at the top stays at the top, whatever row it becomes.
    const qsizetype nTopRow = verticalScrollBar()->value();
    // The first character of the current top row is saved, or 0 when there are no rows yet.
    const size_t nTopChar =
        nTopRow < RowCount() ? m_rowStarts[static_cast<size_t>(nTopRow)] : size_t{0};
    m_nWrapWidth = nWidth;
    // After a font change clears the table, it is refilled here before Advance reads it.
    if (m_advances.empty())
        m_advances.assign(0x10000, -1.0f);
    // QChar and char16_t are both 16-bit, so the QString's buffer is read as UTF-16 without a
    // copy.
    const std::u16string_view text(reinterpret_cast<const char16_t*>(m_strText.constData()),
                                   static_cast<size_t>(m_strText.size()));
    m_rowStarts = WrapRows(text, nWidth, [this](char16_t ch) { return Advance(ch); });
    // The range is set before the value, so the old range cannot clamp the restored row.
    UpdateScrollBar();
    // upper_bound finds the first row that starts after the saved character, and the row before it
    // holds that character. For example, with starts {0, 40, 80} and character 50, it lands on
    // index 2, giving row 1; the result is never below 0.
    const auto it = std::upper_bound(m_rowStarts.begin(), m_rowStarts.end(), nTopChar);
    verticalScrollBar()->setValue(
        static_cast<int>(std::max<std::ptrdiff_t>(0, it - m_rowStarts.begin() - 1)));
}

void CNoiseView::UpdateScrollBar()
{
    // The rows that fit fully between the margins, at least 1, form a page. The maximum value is
    // the row count less a page, so the last row can reach the bottom but cannot scroll past it:
    // 10 rows with 4 visible give a range of 0 to 6.
    const int nVisibleRows = std::max(1, (viewport()->height() - 2 * kMargin) / RowHeight());
    const qsizetype nRows = RowCount();
    verticalScrollBar()->setRange(0,
                                  static_cast<int>(std::max<qsizetype>(0, nRows - nVisibleRows)));
    verticalScrollBar()->setPageStep(nVisibleRows);
    verticalScrollBar()->setSingleStep(1);
}

void CNoiseView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    const int nLine = RowHeight();
    const int nAscent = QFontMetrics(font()).ascent();
    const qsizetype nRows = RowCount();
    const int nBottom = event->rect().bottom();
    int y = kMargin;
    // Drawing starts at the row named by the scroll bar's value and stops once it passes the
    // bottom of the damaged area, so the cost follows the rows in sight.
    for (qsizetype row = verticalScrollBar()->value(); row < nRows && y <= nBottom; ++row)
    {
        const size_t start = m_rowStarts[static_cast<size_t>(row)];
        // A row ends where the next one starts, and the last row ends at the end of the text.
        const size_t end = row + 1 < nRows ? m_rowStarts[static_cast<size_t>(row + 1)]
                                           : static_cast<size_t>(m_strText.size());
        // Rows above the damaged area are not drawn, but y still moves down past them.
        if (y + nLine >= event->rect().top())
        {
            painter.drawText(
                QPointF(kMargin, y + nAscent),
                QStringView(m_strText)
                    .mid(static_cast<qsizetype>(start), static_cast<qsizetype>(end - start))
                    .toString());
        }
        y += nLine;
    }
}

void CNoiseView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Rewrap returns early when only the height changes, yet the number of visible rows, and so
    // the scroll range, still needs updating.
    Rewrap();
    UpdateScrollBar();
}

void CNoiseView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
    {
        // Advances depend on the font, so the table is cleared and the width reset, which forces a
        // full remeasure and rewrap.
        m_advances.clear();
        m_nWrapWidth = -1;
        Rewrap();
        viewport()->update();
    }
}

// The keys only scroll the view, because the text cannot be edited or selected. All other keys go
// to the base class.
void CNoiseView::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* pBar = verticalScrollBar();
    switch (event->key())
    {
    case Qt::Key_Up:
        pBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        pBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        pBar->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        pBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Home:
        pBar->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        pBar->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}
