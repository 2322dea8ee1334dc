// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

// The state of the lock keys, for the status bar's CAP, NUM and SCRL panes.
enum class ELockKey
{
    Caps,
    Num,
    Scroll,
};

// Where the panes read the lock keys: the keyboard state of the windowing system, which knows it
// for every keyboard (the kernel's LEDs do not, for remote and virtual displays).
class ILockKeyState
{
public:
    virtual ~ILockKeyState() = default;
    // False where the windowing system does not say.
    [[nodiscard]] virtual bool IsOn(ELockKey key) = 0;
    // `changed` is called on the user-interface thread whenever a lock key changes, in whichever
    // window it was pressed.
    virtual void OnChange(std::function<void()> changed) = 0;
};

// The lock-key state of the windowing system the editor runs on: the XKB indicators on X11.
// Elsewhere (Wayland gives clients no lock state, offscreen has no keyboard) every key reads off
// and the panes stay blank.
[[nodiscard]] std::unique_ptr<ILockKeyState> MakeLockKeyState();
