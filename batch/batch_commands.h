// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class IBatchHost;
class QString;
enum class EBinaryBatch;
struct CBinaryBatchJob;
struct CBinaryBatchResult;

// The five batch commands of the application: Group Text File Encode (32788), Binary Encrypt
// Files (32792), Binary Decrypt Files (32793), Binary Encrypt Folder (32802) and Binary Decrypt
// Folder (32803). Each asks its questions in its dialogs, runs its batch with the progress in the
// status bar, and ends with one summary notice. While one runs, none of them starts again.
class CBatchCommands : public QObject
{
    Q_OBJECT

public:
    explicit CBatchCommands(IBatchHost& host, QObject* pParent = nullptr);

    void OnGroupTextEncode();
    void OnBinaryEncryptFiles();
    void OnBinaryDecryptFiles();
    void OnBinaryEncryptFolder();
    void OnBinaryDecryptFolder();

private:
    // The binary files the user picks in the file dialog; false on Cancel.
    [[nodiscard]] bool ChooseFiles(bool bEncrypt, CBinaryBatchJob& job);
    // The folder a folder command starts from, in `folder` and the job; false on Cancel.
    [[nodiscard]] bool ChooseFolderOf(CBinaryBatchJob& job, QString& folder);
    // Runs the job on a worker thread with the progress on screen.
    [[nodiscard]] CBinaryBatchResult RunJob(const CBinaryBatchJob& job);
    // One of the four binary commands: its dialogs, its job and its summary notice.
    void RunBinaryCommand(EBinaryBatch eKind);

    IBatchHost& m_host;
};
