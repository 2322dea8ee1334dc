// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/instance_channel.h"

#include "settings/registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

#include <unistd.h>

namespace
{
// One message: the files as UTF-8 lines, then an empty line.
QByteArray Encode(const QStringList& files)
{
    QByteArray message;
    for (const QString& file : files)
        message += file.toUtf8() + '\n';
    return message + '\n';
}

constexpr qint64 kMaxMessage = 1 << 20;
} // namespace

CInstanceChannel::CInstanceChannel(QObject* parent)
    : QObject(parent), m_pServer(new QLocalServer(this))
{
    connect(m_pServer, &QLocalServer::newConnection, this, &CInstanceChannel::OnNewConnection);
}

CInstanceChannel::~CInstanceChannel()
{
    m_pServer->close();
}

QString CInstanceChannel::SettingsFolder()
{
    const std::filesystem::path database = RegistryDatabasePath();
    return QDir::cleanPath(QString::fromStdString(database.parent_path().string()));
}

QString CInstanceChannel::ServerName()
{
    const QByteArray key =
        QByteArray::number(static_cast<qulonglong>(::getuid())) + '\n' + SettingsFolder().toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("scrivel-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.left(24)));
}

bool CInstanceChannel::HandOver(const QStringList& files, int nTimeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    if (!socket.waitForConnected(nTimeoutMs))
        return false;
    socket.write(Encode(files));
    if (!socket.waitForBytesWritten(nTimeoutMs))
        return false;
    // The running editor answers once it has the whole message.
    const bool bAnswered = socket.waitForReadyRead(nTimeoutMs) && socket.readAll().startsWith("ok");
    socket.disconnectFromServer();
    return bAnswered;
}

bool CInstanceChannel::Listen()
{
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_pServer->listen(ServerName()))
        return true;
    // A socket left by an editor that ended abnormally: nobody answers on it.
    QLocalSocket probe;
    probe.connectToServer(ServerName());
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(ServerName());
    return m_pServer->listen(ServerName());
}

bool CInstanceChannel::IsListening() const
{
    return m_pServer->isListening();
}

void CInstanceChannel::OnNewConnection()
{
    while (QLocalSocket* pSocket = m_pServer->nextPendingConnection())
    {
        connect(pSocket, &QLocalSocket::disconnected, pSocket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(pSocket, &QLocalSocket::readyRead, this,
                [this, pSocket, buffer]
                {
                    *buffer += pSocket->readAll();
                    if (buffer->size() > kMaxMessage)
                    {
                        pSocket->abort();
                        return;
                    }
                    if (!buffer->endsWith("\n\n") && *buffer != "\n")
                        return;
                    QStringList files;
                    for (const QByteArray& line : buffer->split('\n'))
                    {
                        if (!line.isEmpty())
                            files.append(QString::fromUtf8(line));
                    }
                    buffer->clear();
                    pSocket->write("ok\n");
                    pSocket->flush();
                    // Opening a file may show a modal notice, whose event loop would run inside
                    // this handler: the second start disconnects meanwhile and its socket is
                    // deleted under the handler. The files are opened once it has returned, from
                    // the channel's own event, whatever becomes of the socket.
                    QMetaObject::invokeMethod(
                        this, [this, files] { emit FilesReceived(files); }, Qt::QueuedConnection);
                });
    }
}
