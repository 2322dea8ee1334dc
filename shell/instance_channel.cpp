// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/instance_channel.h"

#include "settings/registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A folder of this user's that no one else may enter or write in, and not a link.
bool IsPrivateFolder(const QByteArray& path)
{
    struct stat st
    {
    };
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// Where the socket lives: $XDG_RUNTIME_DIR when it is private (as the system makes it), else
// scrivel-UID in the temporary folder, made private; empty when that folder is someone else's or
// open to others, as one made first by another user is.
QString ChannelFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && IsPrivateFolder(runtime))
        return QDir::cleanPath(QString::fromLocal8Bit(runtime));
    const QString own =
        QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/scrivel-%1").arg(::getuid());
    const QByteArray encoded = QFile::encodeName(own);
    (void)::mkdir(encoded.constData(), 0700);
    return IsPrivateFolder(encoded) ? own : QString();
}

// True when the other end of a connected local socket runs as this user.
bool PeerIsThisUser(qintptr socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           size == sizeof peer && peer.uid == ::getuid();
}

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
    const QString folder = ChannelFolder();
    if (folder.isEmpty())
        return {};
    const QByteArray key =
        QByteArray::number(static_cast<qulonglong>(::getuid())) + '\n' + SettingsFolder().toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return folder +
           QStringLiteral("/scrivel-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.left(24)));
}

bool CInstanceChannel::HandOver(const QStringList& files, int nTimeoutMs)
{
    const QString name = ServerName();
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(nTimeoutMs))
        return false;
    // The paths of the files go to this user's own editor only.
    if (!PeerIsThisUser(socket.socketDescriptor()))
    {
        socket.abort();
        return false;
    }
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
    const QString name = ServerName();
    if (name.isEmpty())
        return false;
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (m_pServer->listen(name))
        return true;
    // A socket left by an editor that ended abnormally: nobody answers on it.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(name);
    return m_pServer->listen(name);
}

bool CInstanceChannel::IsListening() const
{
    return m_pServer->isListening();
}

void CInstanceChannel::OnNewConnection()
{
    while (QLocalSocket* pSocket = m_pServer->nextPendingConnection())
    {
        // Another user's program is not heard.
        if (!PeerIsThisUser(pSocket->socketDescriptor()))
        {
            pSocket->abort();
            pSocket->deleteLater();
            continue;
        }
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
