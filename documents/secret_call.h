// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/secret_backend.h"
#include "platform/secure_buffer.h"

#include <chrono>
#include <functional>

// What one call to the secret store came back with; bAnswered is false when the store did not
// answer in time.
struct SSecretAnswer
{
    bool bAnswered = false;
    ESecretResult result = ESecretResult::Unavailable;
    CSecretString strData;
};

// Reads `strKey` and waits for the answer, running the event loop until the store answers or
// `timeout` passes. User input is held back meanwhile: a second click on OK must not start a
// second call while the first is waiting.
SSecretAnswer ReadSecret(ISecretBackend& backend, const QString& strKey,
                         std::chrono::milliseconds timeout);

// Runs one write or removal that `start` begins with its completion, waiting the same way.
SSecretAnswer RunSecretChange(const std::function<void(ISecretBackend::WriteDone)>& start,
                              std::chrono::milliseconds timeout);
