#pragma once

// The state of the lock keys, for the status bar's CAP, NUM and SCRL panes: read from the
// keyboard LEDs the kernel exposes. False where none can be read.
enum class ELockKey
{
    Caps,
    Num,
    Scroll,
};

bool IsLockKeyOn(ELockKey key);
