#include "gui_user_interaction.h"

#include "command_strings.h"
#include "notice_box.h"

#include <QApplication>
#include <QMessageBox>

void CGuiUserInteraction::ShowNotice(const std::string& text)
{
    // Notices are modal and stand alone, like the rest of the program's notices.
    CNoticeBox box(text);
    box.DoModal();
}

void CGuiUserInteraction::ShowMessage(const std::string& text)
{
    QString message = QString::fromStdString(text);
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox::warning(QApplication::activeWindow(), kAppName, message);
}

bool CGuiUserInteraction::AskYesNo(const std::string& text)
{
    QString message = QString::fromStdString(text);
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return QMessageBox::question(QApplication::activeWindow(), kAppName, message,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void CGuiUserInteraction::SetStatusText(const std::string& text)
{
    if (m_pStatusBar)
    {
        m_pStatusBar->showMessage(QString::fromStdString(text));
        m_pStatusBar->repaint();
    }
}

void CGuiUserInteraction::BeginWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CGuiUserInteraction::EndWaitCursor()
{
    QApplication::restoreOverrideCursor();
}
