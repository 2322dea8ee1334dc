// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// While a batch runs, the main window takes no input except in `pAllowed` (the progress bar with
// its Stop button): no menus, toolbar, keyboard shortcuts, drops or document windows, and it
// does not close. Esc asks the batch to stop. Dialogs and notices, which are windows of their
// own, work as always.
class CBatchInputGuard : public QObject
{
    Q_OBJECT

public:
    CBatchInputGuard(QWidget* pMainWindow, QWidget* pAllowed, std::function<void()> onStop);
    ~CBatchInputGuard() override;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    [[nodiscard]] bool IsInMainWindow(const QWidget* pWidget) const;
    [[nodiscard]] bool IsAllowed(const QWidget* pWidget) const;

    QPointer<QWidget> m_pMainWindow;
    QPointer<QWidget> m_pAllowed;
    std::function<void()> m_onStop;
};
