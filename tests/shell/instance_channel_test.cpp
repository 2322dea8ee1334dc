// SPDX-License-Identifier: GPL-3.0-or-later
// The channel through which a second start hands its files to the running editor: the files
// arrive, and whatever the editor does with them (a modal notice, during which the second start
// disconnects and its socket goes) cannot pull the socket from under the channel's own handler.
// The socket lives in a private folder only, and neither end says anything to another user's
// program.
#include "shell/instance_channel.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
constexpr uid_t kOtherUser = 65534;

// XDG_RUNTIME_DIR and TMPDIR pointed into a test's own folder, and put back afterwards.
class CFolders
{
public:
    explicit CFolders(const CTestHome& home)
        : m_runtime(home.Work() / "run"), m_temp(home.Work() / "tmp"),
          m_savedRuntime(qgetenv("XDG_RUNTIME_DIR")), m_savedTemp(qgetenv("TMPDIR")),
          m_bHadRuntime(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")),
          m_bHadTemp(qEnvironmentVariableIsSet("TMPDIR"))
    {
        std::filesystem::create_directories(m_runtime);
        std::filesystem::create_directories(m_temp);
        ::chmod(m_runtime.c_str(), 0700);
        qputenv("XDG_RUNTIME_DIR", QByteArray(m_runtime.c_str()));
        qputenv("TMPDIR", QByteArray(m_temp.c_str()));
    }
    ~CFolders()
    {
        Restore("XDG_RUNTIME_DIR", m_bHadRuntime, m_savedRuntime);
        Restore("TMPDIR", m_bHadTemp, m_savedTemp);
    }
    CFolders(const CFolders&) = delete;
    CFolders& operator=(const CFolders&) = delete;

    const std::filesystem::path& Runtime() const { return m_runtime; }
    // The channel's own folder in the temporary folder.
    std::filesystem::path Own() const { return m_temp / ("scrivel-" + std::to_string(::getuid())); }

private:
    static void Restore(const char* name, bool had, const QByteArray& value)
    {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

    std::filesystem::path m_runtime;
    std::filesystem::path m_temp;
    QByteArray m_savedRuntime;
    QByteArray m_savedTemp;
    bool m_bHadRuntime;
    bool m_bHadTemp;
};

sockaddr_un Address(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::copy(bytes.begin(), bytes.end(), address.sun_path);
    return address;
}

// Waits up to `ms` for something to read on `fd`.
bool Readable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) == 1;
}

// Reads what comes until the end or `ms` of silence; the number of bytes.
int Drain(int fd, int ms)
{
    int total = 0;
    char buffer[256];
    while (Readable(fd, ms))
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        total += static_cast<int>(got);
    }
    return total;
}
} // namespace

class CInstanceChannelTest : public QObject
{
    Q_OBJECT

private slots:
    void filesArriveInTheirOrder();
    void socketMayGoWhileTheFilesAreOpened();
    void theSocketLivesInAPrivateFolderOnly();
    void aListenerOfAnotherUserGetsNoFiles();
    void aCallerOfAnotherUserIsNotHeard();

private:
    // Hands `files` over from another thread, as a second start does, and checks the answer.
    static void HandOverFromAnotherThread(const QStringList& files);
};

void CInstanceChannelTest::HandOverFromAnotherThread(const QStringList& files)
{
    std::atomic<int> answered{-1};
    std::thread second([&] { answered = CInstanceChannel::HandOver(files, 10000) ? 1 : 0; });
    // This thread serves the channel meanwhile.
    const bool bInTime = QTest::qWaitFor([&] { return answered.load() >= 0; }, 20000);
    second.join();
    QVERIFY(bInTime);
    QCOMPARE(answered.load(), 1);
}

void CInstanceChannelTest::filesArriveInTheirOrder()
{
    CTestHome home;
    CInstanceChannel channel;
    QVERIFY(channel.Listen());
    QList<QStringList> received;
    connect(&channel, &CInstanceChannel::FilesReceived, this,
            [&received](const QStringList& files) { received.append(files); });
    const QStringList files = {"/home/u/a.txt", QString::fromUtf8("/home/u/caf\xC3\xA9 b.vlt")};
    HandOverFromAnotherThread(files);
    QTRY_COMPARE(received.size(), 1);
    QCOMPARE(received.front(), files);
}

void CInstanceChannelTest::socketMayGoWhileTheFilesAreOpened()
{
    CTestHome home;
    CInstanceChannel channel;
    QVERIFY(channel.Listen());
    // The editor opens the files; meanwhile (a modal notice runs its own event loop) the second
    // start disconnects and the socket that brought the files is deleted.
    int nReceived = 0;
    int nSocketsGone = 0;
    connect(&channel, &CInstanceChannel::FilesReceived, this,
            [&](const QStringList&)
            {
                ++nReceived;
                for (QLocalSocket* pSocket : channel.findChildren<QLocalSocket*>())
                {
                    delete pSocket;
                    ++nSocketsGone;
                }
            });
    HandOverFromAnotherThread({"/home/u/refused.png"});
    QTRY_COMPARE(nReceived, 1);
    QVERIFY(nSocketsGone >= 1);
    // The channel goes on serving later starts.
    HandOverFromAnotherThread({"/home/u/later.txt"});
    QTRY_COMPARE(nReceived, 2);
}

// $XDG_RUNTIME_DIR when it is this user's and private; else a private folder of the channel's
// own in the temporary folder; no channel at all when that one was made by someone else, is open
// to others or is a link.
void CInstanceChannelTest::theSocketLivesInAPrivateFolderOnly()
{
    const bool root = ::geteuid() == 0;
    enum class EWhere
    {
        Runtime,
        Own,
        None,
    };
    const struct
    {
        const char* name;
        bool bNeedsRoot;
        std::function<void(const CFolders&)> prepare;
        EWhere eWhere;
    } cases[] = {
        {"a private runtime folder", false, [](const CFolders&) {}, EWhere::Runtime},
        {"a runtime folder open to others", false,
         [](const CFolders& f) { ::chmod(f.Runtime().c_str(), 0755); }, EWhere::Own},
        {"a runtime folder of another user", true,
         [](const CFolders& f) { (void)!::chown(f.Runtime().c_str(), kOtherUser, kOtherUser); },
         EWhere::Own},
        {"no runtime folder", false, [](const CFolders&) { qunsetenv("XDG_RUNTIME_DIR"); },
         EWhere::Own},
        {"a relative runtime folder", false,
         [](const CFolders&) { qputenv("XDG_RUNTIME_DIR", "run"); }, EWhere::Own},
        {"its own folder made first by another user", true,
         [](const CFolders& f)
         {
             qunsetenv("XDG_RUNTIME_DIR");
             ::mkdir(f.Own().c_str(), 0700);
             (void)!::chown(f.Own().c_str(), kOtherUser, kOtherUser);
         },
         EWhere::None},
        {"its own folder open to others", false,
         [](const CFolders& f)
         {
             qunsetenv("XDG_RUNTIME_DIR");
             ::mkdir(f.Own().c_str(), 0700);
             ::chmod(f.Own().c_str(), 0777);
         },
         EWhere::None},
        {"a link in place of its own folder", false,
         [](const CFolders& f)
         {
             qunsetenv("XDG_RUNTIME_DIR");
             std::filesystem::create_directory_symlink(f.Runtime(), f.Own());
         },
         EWhere::None},
    };
    for (const auto& c : cases)
    {
        if (c.bNeedsRoot && !root)
        {
            qInfo("skipped without root: %s", c.name);
            continue;
        }
        CTestHome home;
        CFolders folders(home);
        c.prepare(folders);
        const QString name = CInstanceChannel::ServerName();
        const QString runtime = QString::fromStdString(folders.Runtime().string()) + '/';
        const QString own = QString::fromStdString(folders.Own().string()) + '/';
        switch (c.eWhere)
        {
        case EWhere::Runtime:
            QVERIFY2(name.startsWith(runtime), c.name);
            break;
        case EWhere::Own:
            QVERIFY2(name.startsWith(own), c.name);
            break;
        case EWhere::None:
            QVERIFY2(name.isEmpty(), c.name);
            break;
        }
        CInstanceChannel channel;
        QCOMPARE(channel.Listen(), c.eWhere != EWhere::None);
        if (c.eWhere == EWhere::None)
            QVERIFY2(!CInstanceChannel::HandOver({"/home/u/a.txt"}, 500), c.name);
        else
            HandOverFromAnotherThread({"/home/u/a.txt"});
    }
}

// Another user's program listening where the channel would be (a socket made there first, as one
// in a shared folder could be) is told nothing: not one byte of the files' paths.
void CInstanceChannelTest::aListenerOfAnotherUserGetsNoFiles()
{
    if (::geteuid() != 0)
        QSKIP("needs root to listen as another user");
    CTestHome home;
    CFolders folders(home);
    const QString name = CInstanceChannel::ServerName();
    QVERIFY(!name.isEmpty());
    int report[2];
    QVERIFY(::pipe(report) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0)
    {
        // 'r' when listening, then the number of bytes that arrived.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = Address(name);
        int received = -1;
        if (fd >= 0 &&
            ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::setgid(kOtherUser) == 0 && ::setuid(kOtherUser) == 0 && ::listen(fd, 1) == 0)
        {
            (void)!::write(report[1], "r", 1);
            received = -2;
            if (Readable(fd, 10000))
            {
                const int peer = ::accept(fd, nullptr, nullptr);
                received = peer >= 0 ? Drain(peer, 3000) : -3;
            }
        }
        (void)!::write(report[1], &received, sizeof received);
        ::_exit(0);
    }
    ::close(report[1]);
    char ready = 0;
    QVERIFY(::read(report[0], &ready, 1) == 1 && ready == 'r');
    const bool handedOver = CInstanceChannel::HandOver({"/home/u/secret plans.txt"}, 3000);
    int received = -1;
    const bool reported = ::read(report[0], &received, sizeof received) == sizeof received;
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    QVERIFY(!handedOver);
    QVERIFY(reported);
    QVERIFY2(received != -2, "the second start did not even connect");
    QCOMPARE(received, 0);
}

// A program of another user that reaches the socket (here the folders were opened for it) is not
// heard: no file of its is opened, and it gets no answer.
void CInstanceChannelTest::aCallerOfAnotherUserIsNotHeard()
{
    if (::geteuid() != 0)
        QSKIP("needs root to connect as another user");
    CTestHome home;
    CFolders folders(home);
    CInstanceChannel channel;
    QVERIFY(channel.Listen());
    int nReceived = 0;
    connect(&channel, &CInstanceChannel::FilesReceived, this,
            [&](const QStringList&) { ++nReceived; });
    const QString name = CInstanceChannel::ServerName();
    // The folders on the way, and the socket itself, opened for every user.
    for (std::filesystem::path folder = folders.Runtime(); folder != folder.root_path();
         folder = folder.parent_path())
    {
        struct stat st
        {
        };
        if (::stat(folder.c_str(), &st) == 0 && (st.st_mode & 0001) == 0)
            ::chmod(folder.c_str(), (st.st_mode & 07777) | 0011);
    }
    ::chmod(QFile::encodeName(name).constData(), 0777);

    int report[2];
    QVERIFY(::pipe2(report, O_CLOEXEC) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0)
    {
        // The number of bytes answered; -1 when it could not connect.
        int answered = -1;
        const sockaddr_un address = Address(name);
        const int fd = ::setgid(kOtherUser) == 0 && ::setuid(kOtherUser) == 0
                           ? ::socket(AF_UNIX, SOCK_STREAM, 0)
                           : -1;
        if (fd >= 0 &&
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        {
            const char message[] = "/home/u/planted.txt\n\n";
            (void)!::write(fd, message, sizeof message - 1);
            answered = Drain(fd, 3000);
        }
        (void)!::write(report[1], &answered, sizeof answered);
        ::_exit(0);
    }
    ::close(report[1]);
    int answered = -2;
    // This thread serves the channel meanwhile.
    const bool bInTime = QTest::qWaitFor(
        [&]
        {
            return Readable(report[0], 0) &&
                   ::read(report[0], &answered, sizeof answered) == sizeof answered;
        },
        20000);
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    QVERIFY(bInTime);
    QVERIFY2(answered != -1, "the other user could not reach the socket");
    QCOMPARE(answered, 0);
    QTest::qWait(100);
    QCOMPARE(nReceived, 0);
}

QTEST_MAIN(CInstanceChannelTest)
#include "instance_channel_test.moc"
