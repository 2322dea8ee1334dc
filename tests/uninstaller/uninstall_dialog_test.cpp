#include "install_paths.h"
#include "registry_store.h"
#include "test_env.h"
#include "uninstall_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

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
            CRegistryStore store(kHKeyLocalMachine, CInstallPaths::kUninstallKey,
                                 CRegistryStore::kAccessReadWrite);
            if (!program.isEmpty())
                store.Write("App", program.toStdString());
        }
        CUninstallDialog dialog;
        auto* pFolder = qobject_cast<QLabel*>(dialog.Control(CUninstallDialog::kIdFolder));
        QVERIFY(pFolder != nullptr);
        QCOMPARE(pFolder->text(), shown);
        QCOMPARE(dialog.Folder(), shown);
    }

    void HasItsTitleTextsAndButtons()
    {
        CUninstallDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Uninstalling Scrivel"));
        auto* pYes = qobject_cast<QPushButton*>(dialog.Control(CUninstallDialog::kIdYes));
        auto* pCancel = qobject_cast<QPushButton*>(dialog.Control(CUninstallDialog::kIdCancel));
        QVERIFY(pYes != nullptr && pCancel != nullptr);
        QCOMPARE(pYes->text(), QStringLiteral("&Yes"));
        QCOMPARE(pCancel->text(), QStringLiteral("&Cancel"));
        QVERIFY(pYes->isDefault());

        QStringList texts;
        for (QLabel* pLabel : dialog.findChildren<QLabel*>())
            texts << pLabel->text();
        QVERIFY(texts.contains(QStringLiteral(
            "All system entries and files will be removed except UnInstal.exe found in ")));
        QVERIFY(texts.contains(QStringLiteral("Are you sure you'd like to uninstall Scrivel?")));
        // Five icons as decoration.
        int nIcons = 0;
        for (QLabel* pLabel : dialog.findChildren<QLabel*>())
            nIcons += pLabel->pixmap().isNull() ? 0 : 1;
        QCOMPARE(nIcons, 5);
    }

    void YesAcceptsAndCancelRejects()
    {
        for (const int nId : {CUninstallDialog::kIdYes, CUninstallDialog::kIdCancel})
        {
            CUninstallDialog dialog;
            auto* pButton = qobject_cast<QPushButton*>(dialog.Control(nId));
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
