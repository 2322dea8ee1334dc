// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the screenshots of the about box and the help viewer for docs/screenshots/.
// Usage (under Xvfb): shell_screenshots <output folder>
#include "shell/about_box.h"
#include "shell/help_viewer.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    // QApplication is built first because it takes its own options out of argc and argv, so the
    // count check below sees only the program's own arguments.
    QApplication app(argc, argv);
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: shell_screenshots <output folder>\n");
        // Exit status 2 means wrong usage; 1 means any later step failed.
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    CTestHome home;

    CAboutBox about;
    about.show();
    about.activateWindow();
    if (!QTest::qWaitForWindowExposed(&about))
        return 1;
    // The short wait lets the window finish painting before it is grabbed.
    QTest::qWait(200);
    if (!about.grab().save(output + QStringLiteral("/about.png")))
        return 1;
    about.hide();

    CHelpViewer* pViewer = CHelpViewer::ShowHelp(QStringLiteral(SCRIVEL_SOURCE_HELP_DIR "/"));
    if (pViewer == nullptr || !QTest::qWaitForWindowExposed(pViewer))
        return 1;
    const auto found =
        pViewer->ContentsTree()->findItems(QStringLiteral("What Moderate and High protect against"),
                                           Qt::MatchExactly | Qt::MatchRecursive);
    // If the topic is not found in the contents tree, the viewer is grabbed on whatever page it
    // opened with.
    if (!found.isEmpty())
    {
        pViewer->ContentsTree()->setCurrentItem(found.front());
        pViewer->ShowTopic(QStringLiteral("HID_LEVELS"));
    }
    QTest::qWait(200);
    // The save result is kept so the viewer can be deleted before returning it.
    const bool bSaved = pViewer->grab().save(output + QStringLiteral("/help.png"));
    delete pViewer;
    return bSaved ? 0 : 1;
}
