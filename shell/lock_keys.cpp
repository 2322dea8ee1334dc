// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/lock_keys.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#include <cstdint>

// Xlib's macros (None, Bool, Status, ...) clash with Qt's names: its headers come last.
#include <X11/XKBlib.h>

namespace
{
// Nothing to read: every key off.
class CNoLockKeyState : public ILockKeyState
{
public:
    bool IsOn(ELockKey) override { return false; }
    void OnChange(std::function<void()>) override {}
};

// The XKB indicators of the X server's core keyboard, read through the display connection the
// application already has. A change arrives as an XKB indicator event on that connection.
class CX11LockKeyState : public ILockKeyState, public QAbstractNativeEventFilter
{
public:
    explicit CX11LockKeyState(Display* pDisplay) : m_pDisplay(pDisplay)
    {
        const char* const names[3] = {"Caps Lock", "Num Lock", "Scroll Lock"};
        for (int i = 0; i < 3; ++i)
            m_atoms[i] = XInternAtom(m_pDisplay, names[i], False);
        int nOpcode = 0, nError = 0, nMajor = XkbMajorVersion, nMinor = XkbMinorVersion;
        if (XkbQueryExtension(m_pDisplay, &nOpcode, &m_nEventBase, &nError, &nMajor, &nMinor))
        {
            XkbSelectEvents(m_pDisplay, XkbUseCoreKbd, XkbIndicatorStateNotifyMask,
                            XkbIndicatorStateNotifyMask);
            XFlush(m_pDisplay);
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
        else
        {
            m_nEventBase = -1;
        }
    }

    ~CX11LockKeyState() override
    {
        if (m_nEventBase >= 0 && QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool IsOn(ELockKey key) override
    {
        if (m_nEventBase < 0)
            return false;
        const Atom atom = m_atoms[static_cast<int>(key)];
        Bool bOn = False;
        int nIndex = 0;
        Bool bReal = False;
        if (atom == 0 || !XkbGetNamedIndicator(m_pDisplay, atom, &nIndex, &bOn, nullptr, &bReal))
            return false;
        return bOn != False;
    }

    void OnChange(std::function<void()> changed) override { m_changed = std::move(changed); }

    bool nativeEventFilter(const QByteArray& eventType, void* pMessage, qintptr*) override
    {
        // An XKB event: its type in the first byte, the XKB event kind in the second.
        if (eventType != "xcb_generic_event_t" || pMessage == nullptr)
            return false;
        const auto* pBytes = static_cast<const std::uint8_t*>(pMessage);
        if ((pBytes[0] & 0x7F) == m_nEventBase && pBytes[1] == XkbIndicatorStateNotify && m_changed)
            m_changed();
        return false;
    }

private:
    Display* m_pDisplay;
    Atom m_atoms[3] = {0, 0, 0};
    int m_nEventBase = -1;
    std::function<void()> m_changed;
};
} // namespace

std::unique_ptr<ILockKeyState> MakeLockKeyState()
{
    auto* pApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (pApp != nullptr)
    {
        if (auto* pX11 = pApp->nativeInterface<QNativeInterface::QX11Application>())
        {
            if (Display* pDisplay = pX11->display())
                return std::make_unique<CX11LockKeyState>(pDisplay);
        }
    }
    return std::make_unique<CNoLockKeyState>();
}
