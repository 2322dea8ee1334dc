// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cipher/encrypt_options.h"
#include "platform/secure_buffer.h"

#include <optional>

// Where the password a user asked to remember is kept between runs. The application owns one
// store for the whole run; the password dialog only sees this interface, so its rules can be
// tested without a desktop.
class IRememberedPasswordStore
{
public:
    virtual ~IRememberedPasswordStore() = default;

    // The password remembered by an earlier run (Windows-1252 bytes), empty when there is none.
    [[nodiscard]] virtual CSecretString StartupPassword() const = 0;
    // The level it was remembered at; nullopt when an earlier version kept it without one.
    [[nodiscard]] virtual std::optional<ELevel> StartupLevel() const = 0;
    // Keeps `password`, remembered at `level`, for later runs. A store that cannot do so tells
    // the user itself; the password is remembered for this run either way. True when it was kept.
    virtual bool Save(const CSecretString& password, ELevel level) = 0;
    // The user no longer wants it remembered: later runs start without it. True when the store no
    // longer holds one.
    virtual bool Forget() = 0;
};
