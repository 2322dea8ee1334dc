// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_input_guard.h"

#include <QApplication>
#include <QKeyEvent>

namespace
{
// Mouse buttons, wheel, keys, shortcuts, context menus, drag and drop, touch and tablet presses
// count as input; mouse moves are not listed, so they still reach the widgets.
bool IsUserInput(QEvent::Type type)
{
    switch (type)
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}
} // namespace

CBatchInputGuard::CBatchInputGuard(QWidget* pMainWindow, QWidget* pAllowed,
                                   std::function<void()> onStop)
    : m_pMainWindow(pMainWindow), m_pAllowed(pAllowed), m_onStop(std::move(onStop))
{
    // Filtering at the application level catches input for every widget of the main window before
    // it arrives; the destructor removes the filter, so blocking lasts exactly as long as the
    // guard.
    qApp->installEventFilter(this);
}

CBatchInputGuard::~CBatchInputGuard()
{
    qApp->removeEventFilter(this);
}

bool CBatchInputGuard::IsInMainWindow(const QWidget* pWidget) const
{
    // window() gives the top-level widget, so dialogs and notices, being windows of their own,
    // fail this test and keep their input.
    return pWidget != nullptr && m_pMainWindow != nullptr && pWidget->window() == m_pMainWindow;
}

bool CBatchInputGuard::IsAllowed(const QWidget* pWidget) const
{
    // The ancestor test lets in every child of the allowed widget, such as the Stop button inside
    // it.
    return m_pAllowed != nullptr && (pWidget == m_pAllowed || m_pAllowed->isAncestorOf(pWidget));
}

bool CBatchInputGuard::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    const auto* pWidget = qobject_cast<const QWidget*>(pWatched);
    if (!IsInMainWindow(pWidget))
        return QObject::eventFilter(pWatched, pEvent);
    const QEvent::Type type = pEvent->type();
    // Only the main window's own Close is refused; ignoring it and returning true keeps the window
    // open.
    if (type == QEvent::Close && pWidget == m_pMainWindow)
    {
        pEvent->ignore();
        return true;
    }
    // A key the focus widget claims is never a shortcut: no command starts while the batch runs,
    // whichever widget of the main window has the focus.
    if (type == QEvent::ShortcutOverride)
    {
        pEvent->accept();
        return true;
    }
    // Esc is swallowed even without a stop callback, so the focus widget never sees it.
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Escape)
    {
        if (m_onStop)
            m_onStop();
        return true;
    }
    // Paints, timers and other non-input events still pass, so the window keeps redrawing.
    if (IsUserInput(type) && !IsAllowed(pWidget))
        return true;
    return QObject::eventFilter(pWatched, pEvent);
}
