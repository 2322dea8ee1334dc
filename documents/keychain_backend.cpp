// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/keychain_backend.h"

#include <qt6keychain/keychain.h>

namespace
{
// A finished job's error becomes one of three results. No error gives Done, a missing entry gives
// NotFound, and any other error gives Unavailable.
ESecretResult ResultOf(const QKeychain::Job& job)
{
    switch (job.error())
    {
    case QKeychain::NoError:
        return ESecretResult::Done;
    case QKeychain::EntryNotFound:
        return ESecretResult::NotFound;
    default:
        return ESecretResult::Unavailable;
    }
}

// Jobs delete themselves once finished; the connection dies with the job, so an answer that
// comes after the caller gave up reaches only the caller's own callback.
void Prepare(QKeychain::Job& job, const QString& strKey)
{
    job.setAutoDelete(true);
    // With the fallback off, a job fails when no secret store can be reached, rather than storing
    // the secret another way; ResultOf then reports Unavailable.
    job.setInsecureFallback(false);
    job.setKey(strKey);
}
} // namespace

void CKeychainBackend::StartRead(const QString& strKey, ReadDone done)
{
    auto* pJob = new QKeychain::ReadPasswordJob(m_strService);
    Prepare(*pJob, strKey);
    // The job is the connection's context, so the lambda dies with the job. The callback is moved
    // into the lambda and runs once, when finished is emitted.
    QObject::connect(pJob, &QKeychain::Job::finished, pJob,
                     [pJob, done = std::move(done)](QKeychain::Job*)
                     {
                         const ESecretResult result = ResultOf(*pJob);
                         // A failed read hands back an empty array, so the caller never gets data
                         // with a result other than Done.
                         done(result,
                              result == ESecretResult::Done ? pJob->binaryData() : QByteArray());
                     });
    // The finished connection is made before start, so the callback cannot miss the answer.
    pJob->start();
}

void CKeychainBackend::StartWrite(const QString& strKey, const QByteArray& data, WriteDone done)
{
    auto* pJob = new QKeychain::WritePasswordJob(m_strService);
    Prepare(*pJob, strKey);
    // Data is stored as binary, the same form StartRead takes back with binaryData.
    pJob->setBinaryData(data);
    QObject::connect(pJob, &QKeychain::Job::finished, pJob,
                     [pJob, done = std::move(done)](QKeychain::Job*) { done(ResultOf(*pJob)); });
    pJob->start();
}

void CKeychainBackend::StartDelete(const QString& strKey, WriteDone done)
{
    // A delete reports through WriteDone, like a write: a result only, with no data.
    auto* pJob = new QKeychain::DeletePasswordJob(m_strService);
    Prepare(*pJob, strKey);
    QObject::connect(pJob, &QKeychain::Job::finished, pJob,
                     [pJob, done = std::move(done)](QKeychain::Job*) { done(ResultOf(*pJob)); });
    pJob->start();
}
