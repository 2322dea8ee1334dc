// SPDX-License-Identifier: GPL-3.0-or-later
// The channel through which a second start hands its files to the running editor: the files
// arrive, and whatever the editor does with them (a modal notice, during which the second start
// disconnects and its socket goes) cannot pull the socket from under the channel's own handler.
#include "shell/instance_channel.h"
#include "tests/support/test_env.h"

#include <QLocalSocket>
#include <QPointer>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

class CInstanceChannelTest : public QObject
{
    Q_OBJECT

private slots:
    void filesArriveInTheirOrder();
    void socketMayGoWhileTheFilesAreOpened();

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

QTEST_MAIN(CInstanceChannelTest)
#include "instance_channel_test.moc"
