// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// The channel through which a second start hands its files to the editor that is already
// running. Its name is derived from the user and the settings folder, so runs with another
// home or settings folder (tests) never meet; only the same user can connect.
class CInstanceChannel : public QObject
{
    Q_OBJECT

public:
    explicit CInstanceChannel(QObject* parent = nullptr);
    ~CInstanceChannel() override;

    // Sends the files to a running editor; false when none answers.
    [[nodiscard]] static bool HandOver(const QStringList& files, int nTimeoutMs = 2000);
    // Starts listening; false when another editor already listens.
    [[nodiscard]] bool Listen();
    bool IsListening() const;

    static QString ServerName();
    // The settings folder the name depends on.
    static QString SettingsFolder();

signals:
    void FilesReceived(const QStringList& files);

private:
    void OnNewConnection();

    QLocalServer* m_pServer;
};
