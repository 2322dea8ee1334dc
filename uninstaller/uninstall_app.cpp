// SPDX-License-Identifier: GPL-3.0-or-later
#include "uninstaller/uninstall_app.h"

#include "uninstaller/uninstall_dialog.h"
#include "uninstaller/uninstall_messages.h"
#include "uninstaller/uninstaller.h"

#include "documents/password_vault.h"

#include <QColor>
#include <QPalette>

#include <cstdlib>
#include <cstring>

CUninstallApp::CUninstallApp(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("UnInstal"));
}

int CUninstallApp::InitInstance()
{
    SetDialogColours();
    if (!AskConfirmation())
        return 0;
    CUninstallMessages messages;
    CUninstaller uninstaller(messages);
    uninstaller.Run();
    // The remembered password lives in the desktop's secret store, not in the removed settings;
    // it goes too. Silent, like the other removals of settings.
    CPasswordVault vault(messages);
    (void)vault.Forget();
    return 0;
}

void CUninstallApp::SetDialogColours()
{
    // The classic grey button face gets the lighter dialog background with black text.
    QPalette palette = QApplication::palette();
    if (palette.color(QPalette::Button) == QColor(192, 192, 192))
    {
        palette.setColor(QPalette::Window, QColor(227, 227, 227));
        palette.setColor(QPalette::WindowText, Qt::black);
        QApplication::setPalette(palette);
    }
}

bool CUninstallApp::AskConfirmation()
{
    CUninstallDialog dialog;
    // For tests only: SCRIVEL_UNINSTALL_ANSWER=yes (or anything else for Cancel) answers the
    // dialog without showing it.
    if (const char* pszAnswer = std::getenv("SCRIVEL_UNINSTALL_ANSWER"); pszAnswer != nullptr)
        return std::strcmp(pszAnswer, "yes") == 0;
    return dialog.exec() == QDialog::Accepted;
}
