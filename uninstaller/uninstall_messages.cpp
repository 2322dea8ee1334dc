// SPDX-License-Identifier: GPL-3.0-or-later
#include "uninstaller/uninstall_messages.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QString>

#include <cstdlib>
#include <fstream>

CUninstallMessages::CUninstallMessages()
{
    // The variable is read only here, so a later change to it does not affect this object.
    if (const char* pszLog = std::getenv("SCRIVEL_UNINSTALL_MESSAGE_LOG"); pszLog != nullptr)
        m_strLogPath = pszLog;
}

void CUninstallMessages::ShowNotice(const std::string& text)
{
    // Notices are handled exactly like messages.
    ShowMessage(text);
}

void CUninstallMessages::ShowMessage(const std::string& text)
{
    if (!m_strLogPath.empty())
    {
        // The file is opened in append mode for each message and closed when the stream leaves
        // scope.
        std::ofstream log(m_strLogPath, std::ios::app);
        log << text << '\n';
        return;
    }
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Uninstall"), QString::fromStdString(text),
                    QMessageBox::Ok);
    box.exec();
}

void CUninstallMessages::BeginWaitCursor()
{
    // Override cursors stack, so each call needs a matching EndWaitCursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CUninstallMessages::EndWaitCursor()
{
    QApplication::restoreOverrideCursor();
}
