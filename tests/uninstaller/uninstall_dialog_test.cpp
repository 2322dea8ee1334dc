// SPDX-License-Identifier: GPL-3.0-or-later
#include "install/install_paths.h"
#include "settings/registry_store.h"
#include "tests/support/test_env.h"
#include "uninstaller/uninstall_dialog.h"
#include "uninstaller/uninstaller.h"
#include "widgets/dialog_template.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <filesystem>
#include <memory>

// Qt Test calls init before and cleanup after each test function, so each one gets its own home
// and registry folder, removed before the next starts.
class CUninstallDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_pHome = std::make_unique<CTestHome>(); }
    void cleanup() { m_pHome.reset(); }

    void ShowsTheProgramFolderWithAFinalSlash_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("shown");
        // Each row holds the stored program path and the folder the dialog must show: the path up
        // to and including its last slash, or "/" when there is no value.
        QTest::newRow("plain") << "/opt/Apps/Editor/prog"
                               << "/opt/Apps/Editor/";
        QTest::newRow("blank in the name") << "/home/ann/My Programs/scrivel"
                                           << "/home/ann/My Programs/";
        QTest::newRow("no value") << ""
                                  << "/";
    }

    void ShowsTheProgramFolderWithAFinalSlash()
    {
        QFETCH(QString, program);
        QFETCH(QString, shown);
        {
            // The store is closed at the end of this block, before the dialog reads the key; for
            // the empty row nothing is written, so the value is missing rather than empty.
            CRegistryStore store(kHKeyLocalMachine, CInstallPaths::kUninstallKey,
                                 CRegistryStore::kAccessReadWrite);
            if (!program.isEmpty())
                store.Write("App", program.toStdString());
        }
        CUninstallDialog dialog;
        auto* pFolder = qobject_cast<QLabel*>(dialog.Control(CUninstallDialog::kIdFolder));
        QVERIFY(pFolder != nullptr);
        QCOMPARE(pFolder->text(), shown);
        // The label's text and Folder() must agree.
        QCOMPARE(dialog.Folder(), shown);
    }

    void HasItsTitleTextsAndButtons()
    {
        CUninstallDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Uninstalling Scrivel"));
        auto* pYes = qobject_cast<QPushButton*>(dialog.Control(CUninstallDialog::kIdYes));
        auto* pCancel = qobject_cast<QPushButton*>(dialog.Control(kDialogIdCancel));
        QVERIFY(pYes != nullptr && pCancel != nullptr);
        QCOMPARE(pYes->text(), QStringLiteral("&Yes"));
        QCOMPARE(pCancel->text(), QStringLiteral("&Cancel"));
        // Yes is the default button, so pressing Enter confirms the uninstall.
        QVERIFY(pYes->isDefault());

        QStringList texts;
        for (QLabel* pLabel : dialog.findChildren<QLabel*>())
            texts << pLabel->text();
        // The folder itself is not part of this text; it sits in its own label.
        QVERIFY(texts.contains(QStringLiteral(
            "All system entries and files will be removed except UnInstal.exe found in ")));
        QVERIFY(texts.contains(QStringLiteral("Are you sure you'd like to uninstall Scrivel?")));
        // Five icons as decoration.
        int nIcons = 0;
        // Counts the labels that carry a pixmap, whatever their text; exactly five must.
        for (QLabel* pLabel : dialog.findChildren<QLabel*>())
            nIcons += pLabel->pixmap().isNull() ? 0 : 1;
        QCOMPARE(nIcons, 5);
    }

    // A copy of the editor loses all its files; an installed one (its help file in the
    // installation's data folder) keeps them, and the dialog says only the user's parts go.
    void SaysWhatIsRemovedForEachKindOfInstall_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("installed");
        // Paths are relative to the work folder; in both rows a help file is written under
        // usr/share/scrivel there, which is the data folder only for the program under usr/bin.
        QTest::newRow("copy in its own folder") << "copy/scrivel" << false;
        QTest::newRow("installed") << "usr/bin/scrivel" << true;
    }

    void SaysWhatIsRemovedForEachKindOfInstall()
    {
        QFETCH(QString, program);
        QFETCH(bool, installed);
        const std::filesystem::path work = m_pHome->Work();
        const std::filesystem::path path = work / program.toStdString();
        std::filesystem::create_directories(path.parent_path());
        WriteFileBytes(path, "the editor");
        std::filesystem::create_directories(work / "usr/share/scrivel");
        WriteFileBytes(work / "usr/share/scrivel/Scrivel.hlp", "help");
        {
            CRegistryStore store(kHKeyLocalMachine, CInstallPaths::kUninstallKey,
                                 CRegistryStore::kAccessReadWrite);
            store.Write("App", path.string());
        }
        CUninstallDialog dialog;
        QStringList texts;
        for (QLabel* pLabel : dialog.findChildren<QLabel*>())
            texts << pLabel->text();
        // Exactly one of the two confirmation texts appears, picked by the kind of install.
        const QString copyText = QString::fromUtf8(CUninstaller::kConfirmCopyText);
        const QString installedText = QString::fromUtf8(CUninstaller::kConfirmInstalledText);
        QCOMPARE(texts.contains(installedText), installed);
        QCOMPARE(texts.contains(copyText), !installed);
        QVERIFY(
            installedText.startsWith(QStringLiteral("Only your own Scrivel settings and entries")));
        // The program's folder is shown with a final slash for both kinds of install.
        QVERIFY(texts.contains(QString::fromStdString(path.parent_path().string() + "/")));
    }

    void YesAcceptsAndCancelRejects()
    {
        // A fresh dialog for each button, since exec ends it.
        for (const int nId : {CUninstallDialog::kIdYes, kDialogIdCancel})
        {
            CUninstallDialog dialog;
            auto* pButton = qobject_cast<QPushButton*>(dialog.Control(nId));
            // The click is queued with a zero timer so it runs only once exec has started its
            // event loop; with the button as context, the queued call is dropped if the button is
            // destroyed first.
            QTimer::singleShot(0, pButton, [pButton] { pButton->click(); });
            const int nResult = dialog.exec();
            QCOMPARE(nResult, nId == CUninstallDialog::kIdYes ? int(QDialog::Accepted)
                                                              : int(QDialog::Rejected));
        }
    }

private:
    std::unique_ptr<CTestHome> m_pHome;
};

QTEST_MAIN(CUninstallDialogTest)
#include "uninstall_dialog_test.moc"
