// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/secret_backend.h"

// The desktop's secret store (Secret Service) through QtKeychain. Nothing is ever written in the
// clear: without a store every call ends with ESecretResult::Unavailable.
class CKeychainBackend : public ISecretBackend
{
public:
    explicit CKeychainBackend(QString strService) : m_strService(std::move(strService)) {}

    void StartRead(const QString& strKey, ReadDone done) override;
    void StartWrite(const QString& strKey, const QByteArray& data, WriteDone done) override;
    void StartDelete(const QString& strKey, WriteDone done) override;

private:
    QString m_strService;
};
