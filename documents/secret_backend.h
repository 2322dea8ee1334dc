// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

enum class ESecretResult
{
    Done,
    NotFound,    // the store answered, but holds no such secret
    Unavailable, // no store, a locked store the user would not open, or any other failure
};

// One asynchronous call each for reading and writing a secret of the desktop's secret store.
// `done` is called on the calling thread when the store answers, possibly never.
class ISecretBackend
{
public:
    using ReadDone = std::function<void(ESecretResult, const QByteArray&)>;
    using WriteDone = std::function<void(ESecretResult)>;

    virtual ~ISecretBackend() = default;
    virtual void StartRead(const QString& strKey, ReadDone done) = 0;
    virtual void StartWrite(const QString& strKey, const QByteArray& data, WriteDone done) = 0;
    // Removes the secret; a store without one answers NotFound.
    virtual void StartDelete(const QString& /*strKey*/, WriteDone done)
    {
        done(ESecretResult::Unavailable);
    }
};
