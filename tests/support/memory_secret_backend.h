// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/secret_backend.h"

#include <QHash>
#include <QObject>
#include <QTimer>

// A secret store in memory that answers a moment later, as a real one would, or (Unavailable)
// fails every call. Several objects may share one store's contents.
class CMemorySecretBackend : public ISecretBackend
{
public:
    struct SContents
    {
        QHash<QString, QByteArray> secrets;
        bool bUnavailable = false;
        int nCalls = 0;
    };

    explicit CMemorySecretBackend(SContents& contents) : m_contents(contents) {}

    void StartRead(const QString& strKey, ReadDone done) override
    {
        ++m_contents.nCalls;
        QTimer::singleShot(0, &m_context,
                           [this, strKey, done = std::move(done)]
                           {
                               if (m_contents.bUnavailable)
                                   done(ESecretResult::Unavailable, {});
                               else if (!m_contents.secrets.contains(strKey))
                                   done(ESecretResult::NotFound, {});
                               else
                                   done(ESecretResult::Done, m_contents.secrets.value(strKey));
                           });
    }
    void StartWrite(const QString& strKey, const QByteArray& data, WriteDone done) override
    {
        ++m_contents.nCalls;
        // A copy of its own: the caller wipes its buffer once the store has answered.
        const QByteArray copy(data.constData(), data.size());
        QTimer::singleShot(0, &m_context,
                           [this, strKey, copy, done = std::move(done)]
                           {
                               if (m_contents.bUnavailable)
                               {
                                   done(ESecretResult::Unavailable);
                                   return;
                               }
                               m_contents.secrets.insert(strKey, copy);
                               done(ESecretResult::Done);
                           });
    }

private:
    SContents& m_contents;
    QObject m_context;
};
