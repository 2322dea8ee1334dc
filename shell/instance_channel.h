// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

// The channel through which a second start hands its files to the editor that is already
// running: a local socket in a folder only this user may enter ($XDG_RUNTIME_DIR, or a private
// folder of its own in the temporary folder), never under a name in a shared folder that another
// user could take first and so receive the files. Its name is derived from the user and the
// settings folder, so runs with another home or settings folder (tests) never meet. Both ends
// check that the other is the same user (SO_PEERCRED) before a byte goes over it.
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
    [[nodiscard]] bool IsListening() const;

    // The socket's full path; empty when no private folder can be had (then there is no
    // channel: every start opens its own window).
    static QString ServerName();
    // The settings folder the name depends on.
    static QString SettingsFolder();

signals:
    void FilesReceived(const QStringList& files);

private:
    void OnNewConnection();

    QLocalServer* m_pServer;
};
