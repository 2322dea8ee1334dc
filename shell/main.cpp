#include "process_hardening.h"
#include "scrivel_app.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Before any password is typed: no core file, no dumping of this process.
    (void)HardenProcess();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Scrivel"));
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
