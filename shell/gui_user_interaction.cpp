// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui_user_interaction.h"

#include "shell/command_strings.h"
#include "widgets/notice_box.h"

#include <QApplication>
#include <QMessageBox>

// A notice raised while a dialog is open stacks over that dialog rather than behind it. Because
// m_pParent is a QPointer, this gives null once the main window is gone.
QWidget* CGuiUserInteraction::NoticeParent() const
{
    if (QWidget* pModal = QApplication::activeModalWidget())
        return pModal;
    return m_pParent.data();
}

void CGuiUserInteraction::ShowNotice(const std::string& text)
{
    // Modal, centred over the window it speaks of.
    CNoticeBox box(text, NoticeParent());
    box.exec();
}

// Returns true only when the user took the offered choice.
bool CGuiUserInteraction::ShowNoticeOffering(const std::string& text, const std::string& choice)
{
    CNoticeBox box(text, NoticeParent(), choice);
    box.exec();
    return box.ChoiceTaken();
}

void CGuiUserInteraction::ShowMessage(const std::string& text)
{
    QString message = QString::fromStdString(text);
    // "\r\n" pairs become "\n" before the text reaches the message box.
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox::warning(NoticeParent(), kAppName, message);
}

bool CGuiUserInteraction::AskYesNo(const std::string& text)
{
    QString message = QString::fromStdString(text);
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Parented to the active window, not NoticeParent. No is the default, so Enter declines.
    return QMessageBox::question(QApplication::activeWindow(), kAppName, message,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void CGuiUserInteraction::SetStatusText(const std::string& text)
{
    if (m_pStatusBar)
    {
        m_pStatusBar->showMessage(QString::fromStdString(text));
        // Paints at once, so the text shows even while a long task keeps the event loop from
        // running.
        m_pStatusBar->repaint();
    }
}

void CGuiUserInteraction::BeginWaitCursor()
{
    // Override cursors stack, so each call needs a matching EndWaitCursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CGuiUserInteraction::EndWaitCursor()
{
    QApplication::restoreOverrideCursor();
}
