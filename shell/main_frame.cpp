// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/main_frame.h"

#include "documents/scrivel_doc.h"
#include "documents/scrivel_view.h"
#include "documents/text_commands.h"
#include "documents/text_search.h"
#include "resources/resources.h"
#include "settings/editor_settings.h"
#include "settings/window_placement.h"
#include "shell/child_frame.h"
#include "shell/command_ids.h"
#include "shell/command_strings.h"
#include "shell/command_table.h"
#include "shell/lock_keys.h"
#include "shell/menu_tables.h"
#include "shell/recent_file_list.h"
#include "shell/toolbar_ex.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>

namespace
{
// The lock-key panes, left to right.
struct SIndicator
{
    // Besides being the text shown while the key is on, this string builds the pane's object name
    // ("indicatorCAP") and sets its least width, so the pane keeps one width whether lit or blank.
    const char* pszText;
    ELockKey eKey;
};
// CreateStatusBar makes the panes in this order and UpdateIndicators reads this table and
// m_indicators with the same index, so both stay in step only as long as both are built from this
// one table.
constexpr SIndicator s_indicators[] = {
    {"CAP", ELockKey::Caps},
    {"NUM", ELockKey::Num},
    {"SCRL", ELockKey::Scroll},
};
} // namespace

// Only keeps the manager and recent list and sets the title, icon and object name; the widgets and
// actions come from Create(), which must run before nearly any other method, since they use
// m_pMdiArea, m_wndStatusBar, m_pPositionPane or Action() without checking.
CMainFrame::CMainFrame(CDocManager& manager, CRecentFileList& recent, QWidget* parent)
    : QMainWindow(parent), m_manager(manager), m_recent(recent)
{
    setWindowTitle(kMainTitle);
    setWindowIcon(MainIcon());
    setObjectName(QStringLiteral("mainFrame"));
}

CMainFrame::~CMainFrame()
{
    // Removed first, so key releases during teardown no longer reach UpdateIndicators.
    qApp->removeEventFilter(this);
    // The lock-key source goes before the panes, because its change callback captures this and
    // writes to them.
    m_pLockKeys.reset();
    // Views go before the documents they show.
    for (auto& connection : m_viewConnections)
        disconnect(connection);
    // Windows closing now must not reach a half-destroyed area.
    QMdiArea* pArea = m_pMdiArea;
    // Cleared before the delete: the destroyed handlers set up in CreateDocumentWindow return at
    // once while it is null, and ActiveChild and ChildFrames then report no windows.
    m_pMdiArea = nullptr;
    // Cutting subWindowActivated keeps the sub windows' closing from reaching OnChildActivated,
    // which would rebuild menus and read views.
    disconnect(pArea, nullptr, this, nullptr);
    delete pArea;
}

int CMainFrame::IdOf(const QAction* pAction)
{
    // The id that CreateActions stored with setData; 0 for a null action, and also for an action
    // without int data, since toInt of an empty QVariant gives 0.
    return pAction ? pAction->data().toInt() : 0;
}

bool CMainFrame::Create()
{
    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_pMdiArea);
    // The settings come first because CreateActions sets the word-wrap check mark from
    // m_bWordWrap, and the toolbar and menus below look up the actions it makes.
    LoadEditorSettings();
    CreateActions();
    // m_indicators is still empty here, so this first update paints nothing; CreateStatusBar calls
    // UpdateIndicators again once the panes exist.
    SetLockKeyState(MakeLockKeyState());

    // The toolbar, docked at the top, able to dock on any side.
    m_wndToolBar = new CToolBarEx(this);
    m_wndToolBar->setObjectName(QStringLiteral("toolBar%1").arg(ID_VIEW_TOOLBAR));
    m_wndToolBar->setWindowTitle(tr("Toolbar"));
    QList<QAction*> buttons;
    // A 0 in the toolbar table is handed on as a null entry in that place; every other id goes
    // through Action().
    for (const int id : MainToolBarTable())
        buttons.append(id == 0 ? nullptr : Action(id));
    // The button images are picked for the window's device pixel ratio.
    m_wndToolBar->LoadToolBar(buttons, ToolBarBitmap(devicePixelRatioF()));
    m_wndToolBar->SetFlatLook(true);
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);

    CreateStatusBar();
    // No document window exists yet, so the main menu is built; OnChildActivated switches menus
    // later.
    BuildMenu(IDR_MAINFRAME);

    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::OnChildActivated);
    connect(&m_manager, &CDocManager::RecentFilesChanged, this, &CMainFrame::UpdateRecentFileItems);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &CMainFrame::UpdateCommandStates);
    // Installed on the application, so key releases in any of its windows, dialogs included, reach
    // eventFilter.
    qApp->installEventFilter(this);
    UpdateRecentFileItems();
    UpdateCommandStates();
    // Placed last, after toolbar, status bar and menus exist, so the least size FrameOf reads
    // counts them.
    RestorePlacement();
    return m_wndToolBar && m_wndStatusBar;
}

namespace
{
CWindowPlacement PlacementOf(const QRect& rect)
{
    // The maximized flag is always false here; callers that need it set it afterwards.
    return {rect.x(), rect.y(), rect.width(), rect.height(), false};
}
} // namespace

namespace
{
// The window's frame and least size as the placement rules take them.
CWindowFrame FrameOf(const QWidget& window)
{
    // The borders are the differences between the outer frame and the inner geometry: inside at
    // (100,130) 800x600 and outside at (95,100) 810x635 give left 5, top 30, right 5, bottom 5.
    // Before the window manager frames the window both rectangles match and every border is 0.
    const QRect inside = window.geometry();
    const QRect outside = window.frameGeometry();
    // The larger of the hint and the set minimum, width and height taken separately.
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    return {inside.left() - outside.left(),
            inside.top() - outside.top(),
            outside.right() - inside.right(),
            outside.bottom() - inside.bottom(),
            least.width(),
            least.height()};
}

CWindowPlacement ScreenOf(const QScreen* pScreen)
{
    // Without a screen, a 1024 by 768 area at the origin is used.
    return pScreen ? PlacementOf(pScreen->availableGeometry()) : CWindowPlacement{0, 0, 1024, 768};
}
} // namespace

void CMainFrame::RestorePlacement()
{
    const std::optional<CWindowPlacement> saved = CWindowPlacementSetting::Load();
    // The screen holding the saved top-left corner; with no saved place, or a corner on no screen,
    // the primary screen.
    const QScreen* pScreen =
        saved ? QGuiApplication::screenAt(QPoint(saved->m_nX, saved->m_nY)) : nullptr;
    if (pScreen == nullptr)
        pScreen = QGuiApplication::primaryScreen();
    const CWindowPlacement place = PlaceWindow(saved, ScreenOf(pScreen), FrameOf(*this));
    // Geometry is set before maximizing, so leaving the maximized state returns the window to the
    // placed rectangle.
    setGeometry(place.m_nX, place.m_nY, place.m_nWidth, place.m_nHeight);
    if (place.m_bMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void CMainFrame::KeepOnScreen()
{
    // The frame is known once the window manager has framed the window; at a large scale the
    // window may also need more room than it was given.
    if (isMaximized() || isFullScreen())
        return;
    // The window is moved only when PlaceWindow changes the current place, so a window that
    // already fits stays where the user put it.
    const CWindowPlacement now = PlacementOf(geometry());
    const CWindowPlacement place = PlaceWindow(now, ScreenOf(screen()), FrameOf(*this));
    if (place != now)
        setGeometry(place.m_nX, place.m_nY, place.m_nWidth, place.m_nHeight);
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // After the window manager has had its say about the frame.
    QTimer::singleShot(0, this, &CMainFrame::KeepOnScreen);
}

void CMainFrame::SavePlacement() const
{
    // A maximized window keeps the place it goes back to; a place off the screen is never kept.
    CWindowPlacement shown =
        isMaximized() ? PlacementOf(normalGeometry())
                      : PlaceWindow(PlacementOf(geometry()), ScreenOf(screen()), FrameOf(*this));
    shown.m_bMaximized = isMaximized();
    const std::optional<CWindowPlacement> saved = CWindowPlacementSetting::Load();
    // A platform name starting with "wayland" counts as one that does not report window positions.
    const bool bPositionKnown =
        !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    const CWindowPlacement place = PlacementToStore(shown, saved, bPositionKnown);
    // A write is made durable at once; an unchanged place costs the exit nothing.
    if (saved != place)
        CWindowPlacementSetting::Store(place);
}

CWindowPlacement CMainFrame::PlacementToStore(const CWindowPlacement& shown,
                                              const std::optional<CWindowPlacement>& saved,
                                              bool bPositionKnown)
{
    // Wayland tells no client where its window is: the position stored before stays, and only
    // the size and the maximized state are the window's own.
    CWindowPlacement place = shown;
    // Example: shown {50,60,800,600,maximized}, saved {10,20,640,480,normal}, position unknown:
    // the result is {10,20,800,600,maximized}. With nothing saved the shown position is kept even
    // when it is unknown.
    if (!bPositionKnown && saved)
    {
        place.m_nX = saved->m_nX;
        place.m_nY = saved->m_nY;
    }
    return place;
}

void CMainFrame::CreateActions()
{
    for (const SCommand& command : Commands())
    {
        const int id = command.nId;
        auto* pAction = new QAction(this);
        pAction->setData(id);
        // Each action carries its id as data and as part of its object name ("command" followed by
        // the id).
        pAction->setObjectName(QStringLiteral("command%1").arg(id));
        pAction->setStatusTip(QString::fromStdString(CommandPrompt(id)));
        pAction->setToolTip(QString::fromStdString(CommandToolTip(id)));
        QList<QKeySequence> keys;
        // A command may list several key sequences; null entries are skipped and the rest become
        // the action's shortcuts.
        for (const char* pszKeys : command.apszKeys)
        {
            if (pszKeys)
                keys.append(QKeySequence(QString::fromLatin1(pszKeys)));
        }
        if (!keys.isEmpty())
            pAction->setShortcuts(keys);
        if ((command.nFlags & kCommandCheckable) != 0)
        {
            // Every checkable action starts checked; word wrap's mark is set from the loaded
            // setting below.
            pAction->setCheckable(true);
            pAction->setChecked(true);
        }
        // Recent-file actions reach the window only through the menus' RecentFiles entries; every
        // other action is also added to the frame itself, so its shortcut works whichever menu is
        // showing.
        if ((command.nFlags & kCommandRecentFile) != 0)
            m_recentActions.append(pAction);
        else
            addAction(pAction);
        // Action() finds actions by id through this hash.
        m_actions.insert(id, pAction);
    }
    Action(ID_VIEW_WORD_WRAP)->setChecked(m_bWordWrap);
}

void CMainFrame::ConnectCommands(const SCommandTargets& targets)
{
    for (const SCommand& command : Commands())
    {
        const PfnCommand pfnRun = command.pfnRun;
        QAction* pAction = Action(command.nId);
        // A check mark follows its action however it changes; other commands run when chosen.
        if ((command.nFlags & kCommandCheckable) != 0)
            connect(pAction, &QAction::toggled, this,
                    [targets, pfnRun](bool bChecked) { pfnRun(targets, bChecked); });
        else
            connect(pAction, &QAction::triggered, this,
                    [targets, pfnRun] { pfnRun(targets, false); });
    }
}

void CMainFrame::BuildMenu(int nResource)
{
    // Rebuilding is skipped when the wanted menu already shows, so switching between document
    // windows keeps the bar as it is.
    if (m_nMenuResource == nResource)
        return;
    m_nMenuResource = nResource;
    const std::span<const SMenuEntry> table =
        nResource == IDR_MAINFRAME ? MainMenuTable() : DocumentMenuTable();
    QMenuBar* pBar = menuBar();
    pBar->clear();
    // The open popups, innermost last: Popup pushes one, End pops it, and every other entry goes
    // into the innermost.
    QList<QMenu*> stack;
    for (const SMenuEntry& entry : table)
    {
        QMenu* pCurrent = stack.isEmpty() ? nullptr : stack.last();
        switch (entry.eKind)
        {
        case EMenuKind::Popup:
        {
            QMenu* pMenu =
                pCurrent ? pCurrent->addMenu(tr(entry.pszText)) : pBar->addMenu(tr(entry.pszText));
            stack.append(pMenu);
            // The Window menu lists the document windows afresh each time it opens.
            if (entry.ePopup == EMenuPopup::Window)
                connect(pMenu, &QMenu::aboutToShow, this,
                        [this, pMenu] { UpdateWindowMenu(pMenu); });
            break;
        }
        case EMenuKind::End:
            stack.removeLast();
            break;
        case EMenuKind::Separator:
            pCurrent->addSeparator();
            break;
        case EMenuKind::RecentFiles:
            pCurrent->addActions(m_recentActions);
            break;
        case EMenuKind::Item:
        {
            const SCommand* pCommand = FindCommand(entry.nId);
            QAction* pAction = Action(entry.nId);
            // The entry's own text, when given, takes the place of the command's default menu
            // text.
            pAction->setText(tr(entry.pszText ? entry.pszText : pCommand->pszMenuText));
            pCurrent->addAction(pAction);
            break;
        }
        }
    }
    // The recent-file actions are shared by both menus, so their texts are refreshed after each
    // rebuild.
    UpdateRecentFileItems();
}

void CMainFrame::UpdateRecentFileItems()
{
    for (int i = 0; i < m_recentActions.size(); ++i)
    {
        QAction* pAction = m_recentActions[i];
        // Example: four actions and two files: items 0 and 1 show the files and are enabled, 2 and
        // 3 are hidden. With no files, item 0 shows "Recent File" disabled and the rest are
        // hidden.
        if (static_cast<size_t>(i) < m_recent.Size())
        {
            pAction->setText(QString::fromStdString(CRecentFileList::MenuText(
                static_cast<size_t>(i), m_recent[static_cast<size_t>(i)])));
            pAction->setEnabled(true);
            pAction->setVisible(true);
        }
        else if (i == 0)
        {
            // An empty list shows its place holder, disabled.
            pAction->setText(tr("Recent File"));
            pAction->setEnabled(false);
            pAction->setVisible(true);
        }
        else
        {
            pAction->setVisible(false);
        }
    }
}

void CMainFrame::UpdateWindowMenu(QMenu* pMenu)
{
    for (QAction* pAction : pMenu->actions())
    {
        // The entries this method added last time, separator included, are tagged with this
        // property and taken out, so the list does not grow each time the menu opens.
        if (pAction->property("windowEntry").toBool())
            pMenu->removeAction(pAction), pAction->deleteLater();
    }
    const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    pMenu->addSeparator()->setProperty("windowEntry", true);
    for (int i = 0; i < windows.size(); ++i)
    {
        QMdiSubWindow* pWindow = windows[i];
        QAction* pAction =
            pMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(pWindow->windowTitle()));
        pAction->setProperty("windowEntry", true);
        pAction->setCheckable(true);
        // The active window's entry carries the check mark.
        pAction->setChecked(pWindow == m_pMdiArea->activeSubWindow());
        connect(pAction, &QAction::triggered, this,
                [this, pWindow = QPointer<QMdiSubWindow>(pWindow)]
                {
                    if (pWindow)
                        m_pMdiArea->setActiveSubWindow(pWindow);
                });
    }
}

void CMainFrame::CreateStatusBar()
{
    m_wndStatusBar = new QStatusBar(this);
    m_wndStatusBar->setObjectName(QStringLiteral("statusBar%1").arg(ID_VIEW_STATUS_BAR));
    setStatusBar(m_wndStatusBar);
    // The cursor's line and column, before the lock keys; empty without an edit view.
    m_pPositionPane = new QLabel(m_wndStatusBar);
    m_pPositionPane->setObjectName(QStringLiteral("positionPane"));
    m_pPositionPane->setFrameShape(QFrame::Panel);
    m_pPositionPane->setFrameShadow(QFrame::Sunken);
    m_pPositionPane->setAlignment(Qt::AlignCenter);
    // Wide enough for a sample position ("Ln 99999, Col 9999") plus 12 pixels, so the pane does
    // not resize as the cursor moves.
    m_pPositionPane->setMinimumWidth(
        m_pPositionPane->fontMetrics().horizontalAdvance(QStringLiteral("Ln 99999, Col 9999")) +
        12);
    m_wndStatusBar->addPermanentWidget(m_pPositionPane);
    for (const SIndicator& indicator : s_indicators)
    {
        auto* pPane = new QLabel(m_wndStatusBar);
        pPane->setObjectName(QStringLiteral("indicator%1").arg(indicator.pszText));
        pPane->setFrameShape(QFrame::Panel);
        pPane->setFrameShadow(QFrame::Sunken);
        pPane->setAlignment(Qt::AlignCenter);
        // Each pane is sized to its own text plus 12 pixels, so lighting or clearing it does not
        // shift the panes.
        pPane->setMinimumWidth(pPane->fontMetrics().horizontalAdvance(indicator.pszText) + 12);
        m_wndStatusBar->addPermanentWidget(pPane);
        m_indicators.append(pPane);
    }
    // The message pane shows "Ready" whenever nothing else is to be said.
    connect(m_wndStatusBar, &QStatusBar::messageChanged, this,
            [this](const QString& message)
            {
                // An empty message comes when a temporary one is cleared or times out; showing the
                // idle text again emits a non-empty message, which ends the chain.
                if (message.isEmpty())
                    m_wndStatusBar->showMessage(kIdleStatusText);
            });
    m_wndStatusBar->showMessage(kIdleStatusText);
    UpdateIndicators();
}

void CMainFrame::SetLockKeyState(std::unique_ptr<ILockKeyState> pState)
{
    // The previous source, if any, is destroyed here; a null source leaves every pane blank.
    m_pLockKeys = std::move(pState);
    if (m_pLockKeys)
        m_pLockKeys->OnChange([this] { UpdateIndicators(); });
    UpdateIndicators();
}

void CMainFrame::UpdateIndicators()
{
    // The panes are made in the order of s_indicators.
    for (qsizetype i = 0; i < m_indicators.size(); ++i)
    {
        const SIndicator& indicator = s_indicators[i];
        m_indicators[i]->setText(
            m_pLockKeys && m_pLockKeys->IsOn(indicator.eKey) ? indicator.pszText : QString());
    }
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease)
    {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only the three lock keys cause a refresh; every event is still handed on to the base
        // class.
        if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
            UpdateIndicators();
    }
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::event(QEvent* event)
{
    // The filter sees only this application's events, so keys changed while another program had
    // the focus are caught when the window is activated again.
    if (event->type() == QEvent::WindowActivate)
        UpdateIndicators();
    // A maximized document window, whose buttons sit in the menu bar, appends " - [its title]"
    // to this title at each change of either; the title names the active document already.
    if (event->type() == QEvent::WindowTitleChange && !m_strTitle.isEmpty() &&
        windowTitle() != m_strTitle)
        setWindowTitle(m_strTitle);
    return QMainWindow::event(event);
}

void CMainFrame::OnFilePrint()
{
    // Without an active view or a printer the command does nothing; the print result is discarded.
    if (CScrivelView* pView = ActiveView(); pView && m_pPrinter)
        (void)pView->OnFilePrint(*m_pPrinter);
}

void CMainFrame::OnFilePrintPreview()
{
    if (CScrivelView* pView = ActiveView(); pView && m_pPrinter)
        pView->OnFilePrintPreview(*m_pPrinter);
}

// The Explorer short cut: the program's folder in the desktop's file manager.
void CMainFrame::OnExplorerShortcut()
{
    const QString folder = QCoreApplication::applicationDirPath();
    // When no file manager opens, the user gets a notice, but only once a user-interaction target
    // has been set.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)) && m_pUi != nullptr)
        m_pUi->ShowNotice(NoFileManagerNotice(folder.toStdString()));
}

// Close closes every window of the active document, after the close query.
void CMainFrame::OnFileClose()
{
    CScrivelDoc* pDoc = ActiveDocument();
    // The close query runs once for the document; when it returns false nothing closes.
    if (!pDoc || !pDoc->SaveModified())
        return;
    for (CChildFrame* pChild : ChildFrames())
    {
        if (pChild->Document() == pDoc)
        {
            // The flag is cleared so that each window's own close does not ask again; every window
            // of the document closes, including those made by Window > New.
            pDoc->SetModifiedFlag(false);
            pChild->close();
        }
    }
}

CChildFrame* CMainFrame::ActiveChild() const
{
    // Null while the area is gone or when the active sub window is not a document window.
    return m_pMdiArea ? qobject_cast<CChildFrame*>(m_pMdiArea->activeSubWindow()) : nullptr;
}

CScrivelView* CMainFrame::ActiveView() const
{
    CChildFrame* pChild = ActiveChild();
    return pChild ? pChild->View() : nullptr;
}

CScrivelDoc* CMainFrame::ActiveDocument() const
{
    CChildFrame* pChild = ActiveChild();
    return pChild ? pChild->Document() : nullptr;
}

QList<CChildFrame*> CMainFrame::ChildFrames() const
{
    QList<CChildFrame*> children;
    if (!m_pMdiArea)
        return children;
    // In the area's list order, creation order by default; windows of other kinds are left out.
    for (QMdiSubWindow* pWindow : m_pMdiArea->subWindowList())
    {
        if (auto* pChild = qobject_cast<CChildFrame*>(pWindow))
            children.append(pChild);
    }
    return children;
}

void CMainFrame::CreateDocumentWindow(CScrivelDoc* pDoc)
{
    auto* pChild = new CChildFrame(pDoc);
    pChild->View()->SetEditorFont(m_editorFont);
    pChild->View()->SetWordWrap(m_bWordWrap);
    m_pMdiArea->addSubWindow(pChild);
    // A document with several windows connects only once, thanks to Qt::UniqueConnection.
    connect(pDoc, &CDocument::TitleChanged, this, &CMainFrame::UpdateTitles, Qt::UniqueConnection);
    connect(pDoc, &CDocument::ModifiedChanged, this, &CMainFrame::UpdateTitles,
            Qt::UniqueConnection);
    // Maximizing and restoring a window rewrites the main window's title on the way.
    connect(pChild, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::UpdateTitles,
            Qt::QueuedConnection);
    connect(pDoc, &CDocument::LoadProgress, this, &CMainFrame::OnLoadProgress,
            Qt::UniqueConnection);
    // Clearing the message brings back the idle text through the messageChanged handler.
    connect(pDoc, &CDocument::LoadFinished, m_wndStatusBar, &QStatusBar::clearMessage,
            Qt::UniqueConnection);
    // A document already loading shows 0% at once instead of waiting for its first progress
    // signal.
    if (pDoc->IsLoading())
        ShowLoadProgress(pDoc, 0);
    connect(pChild, &QObject::destroyed, this,
            [this]
            {
                if (!m_pMdiArea)
                    return;
                UpdateTitles();
                // When the last window has gone, the main menu and empty command states come back.
                if (m_pMdiArea && m_pMdiArea->subWindowList().isEmpty())
                    OnChildActivated(nullptr);
            });
    // A document opened into an empty window fills it, as in a tabbed editor; Window > Cascade
    // and Tile arrange the windows as before.
    if (m_pMdiArea->subWindowList().size() == 1)
    {
        pChild->showMaximized();
        m_pMdiArea->setActiveSubWindow(pChild);
        pChild->View()->setFocus();
        UpdateTitles();
        return;
    }
    // The area has no size of its own before the window is first shown.
    const QSize area = m_pMdiArea->isVisible() ? m_pMdiArea->viewport()->size() : size();
    // Three fifths of the area with a floor: 1000x700 gives 600x420, 400x300 gives 320x200.
    pChild->resize(qMax(320, area.width() * 3 / 5), qMax(200, area.height() * 3 / 5));
    // New windows cascade from the top left corner, one title bar further each.
    const int nStep = pChild->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, pChild);
    // Example: with a title bar 24 pixels high, the fourth window (index 3) goes to (72,72); the
    // ninth wraps to index 0, the top left corner.
    const int nIndex = static_cast<int>((m_pMdiArea->subWindowList().size() - 1) % 8);
    pChild->move(nIndex * nStep, nIndex * nStep);
    pChild->show();
    m_pMdiArea->setActiveSubWindow(pChild);
    pChild->View()->setFocus();
    UpdateTitles();
}

void CMainFrame::ShowLoadProgress(const CScrivelDoc* pDoc, int nPercent)
{
    m_wndStatusBar->showMessage(tr("Loading %1: %2%").arg(pDoc->Title()).arg(nPercent));
}

void CMainFrame::OnLoadProgress(int nPercent)
{
    // Only progress sent by a document is shown.
    if (const auto* pDoc = qobject_cast<const CScrivelDoc*>(sender()))
        ShowLoadProgress(pDoc, nPercent);
}

void CMainFrame::ActivateDocumentWindow(CScrivelDoc* pDoc)
{
    for (CChildFrame* pChild : ChildFrames())
    {
        // The first window of the document is used; with none, nothing happens.
        if (pChild->Document() == pDoc)
        {
            if (pChild->isMinimized())
                pChild->showNormal();
            m_pMdiArea->setActiveSubWindow(pChild);
            return;
        }
    }
}

void CMainFrame::AskPasswordOfOpened(CScrivelDoc* pDoc)
{
    // Run from the event loop with the document as context, so the request is dropped if the
    // document is destroyed first.
    QTimer::singleShot(0, pDoc,
                       [this, pDoc]
                       {
                           ActivateDocumentWindow(pDoc);
                           DecryptOpenedDocument(*pDoc, this);
                       });
}

void CMainFrame::OnWindowNew()
{
    if (CScrivelDoc* pDoc = ActiveDocument())
        CreateDocumentWindow(pDoc);
}

void CMainFrame::OnWindowArrange()
{
    // Minimized windows line up along the bottom edge of the area.
    int x = 0;
    // Example: a viewport 500 wide and minimized windows 200 wide go to x 0 and 200; the third
    // would reach 600 and wraps back to 0 on the same bottom row.
    const int nBottom = m_pMdiArea->viewport()->height();
    for (QMdiSubWindow* pWindow : m_pMdiArea->subWindowList())
    {
        if (!pWindow->isMinimized())
            continue;
        const QSize size = pWindow->size();
        if (x > 0 && x + size.width() > m_pMdiArea->viewport()->width())
            x = 0;
        pWindow->move(x, nBottom - size.height());
        x += size.width();
    }
}

void CMainFrame::UpdateTitles()
{
    QHash<CScrivelDoc*, int> counts;
    const QList<CChildFrame*> children = ChildFrames();
    for (CChildFrame* pChild : children)
        ++counts[pChild->Document()];
    QHash<CScrivelDoc*, int> numbers;
    for (CChildFrame* pChild : children)
        pChild->UpdateTitle(++numbers[pChild->Document()], counts[pChild->Document()]);
    CChildFrame* pActive = ActiveChild();
    // Kept so that event() can put the title back when it is rewritten.
    m_strTitle = pActive ? QStringLiteral("%1 - %2").arg(kMainTitle, pActive->windowTitle())
                         : QString(kMainTitle);
    setWindowTitle(m_strTitle);
}

void CMainFrame::OnChildActivated(QMdiSubWindow*)
{
    // Only the active view's signals drive the command states and position pane; the previous
    // view's connections are dropped.
    for (auto& connection : m_viewConnections)
        disconnect(connection);
    m_viewConnections.clear();
    CScrivelView* pView = ActiveView();
    m_pConnectedView = pView;
    if (pView)
    {
        m_viewConnections.append(
            connect(pView, &QPlainTextEdit::undoAvailable, this, &CMainFrame::UpdateCommandStates));
        m_viewConnections.append(
            connect(pView, &QPlainTextEdit::copyAvailable, this, &CMainFrame::UpdateCommandStates));
        m_viewConnections.append(
            connect(pView, &QPlainTextEdit::redoAvailable, this, &CMainFrame::UpdateCommandStates));
        m_viewConnections.append(connect(pView, &QPlainTextEdit::cursorPositionChanged, this,
                                         &CMainFrame::UpdatePositionPane));
    }
    UpdatePositionPane();
    // The document menu while a document window is open, the main menu otherwise.
    BuildMenu(ChildFrames().isEmpty() ? IDR_MAINFRAME : IDR_SCRIVELTYPE);
    UpdateCommandStates();
    UpdateTitles();
}

void CMainFrame::UpdateCommandStates()
{
    CScrivelView* pView = ActiveView();
    const bool bView = pView != nullptr;
    for (const SCommand& command : Commands())
    {
        // Every command marked as needing a view follows whether one is active; undo, redo, cut,
        // copy and paste are then narrowed further.
        if ((command.nFlags & kCommandNeedsView) != 0)
            Action(command.nId)->setEnabled(bView);
    }
    const bool bSelection = bView && pView->textCursor().hasSelection();
    Action(ID_EDIT_UNDO)->setEnabled(bView && pView->document()->isUndoAvailable());
    Action(ID_EDIT_REDO)->setEnabled(bView && pView->document()->isRedoAvailable());
    Action(ID_EDIT_CUT)->setEnabled(bSelection);
    Action(ID_EDIT_COPY)->setEnabled(bSelection);
    const QMimeData* pClip = QApplication::clipboard()->mimeData();
    // Paste needs a view and text on the clipboard; this runs again at each clipboard change.
    Action(ID_EDIT_PASTE)->setEnabled(bView && pClip && pClip->hasText());
    UpdatePositionPane();
}

void CMainFrame::UpdatePositionPane()
{
    CScrivelView* pView = ActiveView();
    // Blank with no edit view, and while the view reports ShowsNoise.
    m_pPositionPane->setText(pView && !pView->ShowsNoise() ? LineColumnText(pView->textCursor())
                                                           : QString());
}

void CMainFrame::LoadEditorSettings()
{
    m_editorFont = EditorFontFrom(CEditorSettings::LoadFont());
    m_bWordWrap = CEditorSettings::LoadWordWrap();
}

void CMainFrame::OnViewFont()
{
    bool bOk = false;
    const QFont chosen = QFontDialog::getFont(&bOk, m_editorFont, this, tr("Font"));
    // A cancelled dialog leaves the font as it was.
    if (!bOk)
        return;
    SetEditorFont(chosen);
}

void CMainFrame::SetEditorFont(const QFont& font)
{
    m_editorFont = font;
    // Stored as QFont::toString, which EditorFontFrom reads back with fromString.
    CEditorSettings::StoreFont(font.toString().toStdString());
    for (CChildFrame* pChild : ChildFrames())
        pChild->View()->SetEditorFont(font);
}

void CMainFrame::SetWordWrap(bool bWrap)
{
    // The check mark is brought in line first; when m_bWordWrap already matches, nothing is stored
    // or applied again.
    if (Action(ID_VIEW_WORD_WRAP)->isChecked() != bWrap)
        Action(ID_VIEW_WORD_WRAP)->setChecked(bWrap);
    if (m_bWordWrap == bWrap)
        return;
    m_bWordWrap = bWrap;
    CEditorSettings::StoreWordWrap(bWrap);
    for (CChildFrame* pChild : ChildFrames())
        pChild->View()->SetWordWrap(bWrap);
}

QFont CMainFrame::EditorFontFrom(const std::optional<std::string>& description)
{
    QFont font;
    // An empty description or one fromString cannot read falls through to the fixed-width font.
    if (description && font.fromString(QString::fromStdString(*description)))
        return font;
    // A fixed-width font by default: columns line up and Go To Line's numbers read as in a
    // terminal.
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

void CMainFrame::OpenFiles(const QStringList& paths)
{
    // Each path is opened in order, then the window is restored if minimized and brought forward.
    for (const QString& path : paths)
        m_manager.OpenDocumentFileForUser(path);
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

QStringList CMainFrame::LocalFilesOf(const QMimeData* pData)
{
    QStringList files;
    if (!pData || !pData->hasUrls())
        return files;
    for (const QUrl& url : pData->urls())
    {
        // URLs that are not local files are dropped.
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag with no local file is not accepted, so no drop follows.
    if (!LocalFilesOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QStringList files = LocalFilesOf(event->mimeData());
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    OpenFiles(files);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A failed or refused save of any document keeps the window open.
    if (!m_manager.SaveAllModified())
    {
        event->ignore();
        return;
    }
    // Every document has had its close query: the windows close without asking again.
    for (CScrivelDoc* pDoc : m_manager.Documents())
        pDoc->SetModifiedFlag(false);
    // With every modified flag cleared, the windows close without asking.
    m_pMdiArea->closeAllSubWindows();
    // The placement is saved before the close is accepted, while the window still has its
    // geometry.
    SavePlacement();
    event->accept();
}
