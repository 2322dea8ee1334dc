// SPDX-License-Identifier: GPL-3.0-or-later
#include "install/install_layout.h"
#include "install/install_paths.h"
#include "platform/process_hardening.h"
#include "resources/resources.h"
#include "shell/scrivel_app.h"
#include "shell/start_options.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Before any password is typed: no core file, no dumping of this process.
    (void)HardenProcess();
    // Answered before the toolkit starts, which needs a display and aborts without one.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (const std::string answer = CStartOptions::AnswerOf(arguments); !answer.empty())
    {
        std::fputs(answer.c_str(), stdout);
        return 0;
    }
    if (CStartOptions::NeedsDisplay(arguments, std::getenv("QT_QPA_PLATFORM")) &&
        !CStartOptions::CanReachDisplay())
    {
        std::fprintf(stderr, "%s\n", CStartOptions::NoDisplayLine(std::getenv("DISPLAY")).c_str());
        return CStartOptions::kExitNoDisplay;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivel"));
    // Every window without an icon of its own (the help viewer, dialogs) shows the program's.
    QApplication::setWindowIcon(MainIcon());
    // The desktop matches windows to their desktop entry (and its icon) by this name.
    const CInstallLayout layout(QApplication::applicationFilePath().toStdString());
    QApplication::setDesktopFileName(QString::fromUtf8(
        layout.Kind() == EInstallKind::Installed ? CInstallPaths::kAppId : "Scrivel"));
    CScrivelApp app(QApplication::arguments());
    switch (app.InitInstance())
    {
    case CScrivelApp::EStart::Done:
        return 0;
    case CScrivelApp::EStart::Failed:
        return 1;
    case CScrivelApp::EStart::Run:
        break;
    }
    const int nResult = QApplication::exec();
    const int nExit = app.ExitInstance();
    return nResult != 0 ? nResult : nExit;
}
