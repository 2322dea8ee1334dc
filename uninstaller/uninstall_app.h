// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

// The uninstaller's application object: asks once, removes the editor, ends. There is no
// event loop after the confirmation.
class CUninstallApp : public QApplication
{
    Q_OBJECT

public:
    CUninstallApp(int& argc, char** argv);

    // Returns the process's exit code.
    int InitInstance();

private:
    void SetDialogColours();
    bool AskConfirmation();
};
