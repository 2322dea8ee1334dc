// SPDX-License-Identifier: GPL-3.0-or-later
// Time of the editor's folder commands on a tree of 2,000 small files: Binary Encrypt Folder
// (subfolders, wipe) and then Binary Decrypt Folder (subfolders), each from the command to its
// summary, driven through the real dialogs offscreen. Every file is checked afterwards.
//
//   bench_batch_tree make DIR   writes the tree into DIR (which must not exist)
//   bench_batch_tree gui DIR    makes the tree in DIR, runs both commands, prints the times
//
// The settings of the run go to a temporary folder, never to the user's own.
#include "documents/password_vault.h"
#include "shell/command_ids.h"
#include "shell/main_frame.h"
#include "shell/scrivel_app.h"
#include "tests/support/batch_test_support.h"
#include "tests/support/document_test_doubles.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

namespace fs = std::filesystem;

namespace
{
constexpr const char* kPassword = "Bench1pw";

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// 20 folders of 5 subfolders of 20 files, 0 to 2999 bytes each, the same every time.
void MakeTree(const fs::path& root)
{
    std::mt19937 rng(7);
    for (int a = 0; a < 20; ++a)
    {
        for (int b = 0; b < 5; ++b)
        {
            const fs::path folder = root / ("d" + std::to_string(a)) / ("s" + std::to_string(b));
            fs::create_directories(folder);
            for (int c = 0; c < 20; ++c)
            {
                std::string bytes(rng() % 3000, '\0');
                for (char& ch : bytes)
                    ch = static_cast<char>(rng() & 0xFF);
                std::ofstream(folder / ("f" + std::to_string(c) + ".txt"), std::ios::binary)
                    << bytes;
            }
        }
    }
}

std::map<std::string, std::string> Files(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
    {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = ReadAll(entry.path());
    }
    return files;
}

// Runs one folder command through its dialogs; the seconds it took, or -1.
double RunFolderCommand(CScrivelApp& app, CDialogScript& script, int nCommand, const fs::path& root,
                        bool bWipe)
{
    const QString folder = QString::fromStdString(root.string());
    script.Run({PickFolder(folder), EnterPassword(kPassword, bWipe), ConfirmFolder(true, true)},
               600000);
    QElapsedTimer timer;
    timer.start();
    app.MainFrame()->Action(nCommand)->trigger();
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return script.StepsLeft() == 0 && script.Unexpected().isEmpty() ? seconds : -1.0;
}

int RunGui(const fs::path& root)
{
    QTemporaryDir settings;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "SCRIVEL_REGISTRY_DIR"})
        qputenv(name, settings.filePath(QString::fromLatin1(name)).toLocal8Bit());
    MakeTree(root);
    const std::map<std::string, std::string> originals = Files(root);

    CBatchTestUi ui;
    CScriptedPrompts prompts;
    CPasswordVault vault(ui, std::make_unique<CEmptySecretBackend>(), QStringLiteral("bench"),
                         std::chrono::milliseconds(5000));
    CScrivelApp app(QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("/dde")});
    app.SetUserInteraction(&ui);
    app.SetDocumentPrompts(&prompts);
    app.SetPasswordVault(&vault);
    if (app.InitInstance() != CScrivelApp::EStart::Run)
        return 1;
    QObject owner;
    CDialogScript script(&owner);

    const double encrypt = RunFolderCommand(app, script, ID_BINARY_ENCRYPT_FOLDER, root, true);
    const double decrypt = RunFolderCommand(app, script, ID_BINARY_DECRYPT_FOLDER, root, false);
    const std::map<std::string, std::string> after = Files(root);
    size_t nSame = 0;
    for (const auto& [name, bytes] : originals)
    {
        const auto it = after.find(name);
        nSame += it != after.end() && it->second == bytes ? 1 : 0;
    }
    std::printf("files %zu, identical after the round trip %zu\n", originals.size(), nSame);
    for (const std::string& notice : ui.m_notices)
        std::printf("summary: %s\n",
                    QString::fromStdString(notice).simplified().toUtf8().constData());
    std::printf("gui encrypt-folder (subfolders, wipe): %.2f s\n", encrypt);
    std::printf("gui decrypt-folder (subfolders):       %.2f s\n", decrypt);
    return encrypt < 0 || decrypt < 0 || nSame != originals.size() ? 1 : 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || fs::exists(argv[2]))
    {
        std::fprintf(stderr, "usage: %s make|gui NEW-FOLDER\n", argv[0]);
        return 2;
    }
    if (std::string(argv[1]) == "make")
    {
        MakeTree(argv[2]);
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return RunGui(argv[2]);
}
