// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/window_placement.h"
#include "shell/command_table.h"
#include "shell/doc_manager.h"
#include "shell/lock_keys.h"

#include <QFont>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

class CChildFrame;
class CDocManager;
class CRecentFileList;
class CScrivelView;
class CToolBarEx;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMimeData;
class QPrinter;
class QStatusBar;

// The main window: the document windows in an MDI area, menus 128 and 129, toolbar 128 and the
// status bar with its message pane and lock-key indicators. It builds widgets and wires
// commands; the work is done by the documents, their views and the document manager.
class CMainFrame : public QMainWindow, public IDocumentWindows
{
    Q_OBJECT

public:
    CMainFrame(CDocManager& manager, CRecentFileList& recent, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Builds the toolbar, the status bar and the menus; false when that failed.
    [[nodiscard]] bool Create();

    // The action of a command id; nullptr for an unknown id.
    [[nodiscard]] QAction* Action(int id) const { return m_actions.value(id, nullptr); }
    static int IdOf(const QAction* pAction);

    [[nodiscard]] CToolBarEx* ToolBar() const { return m_wndToolBar; }
    [[nodiscard]] QStatusBar* StatusBar() const { return m_wndStatusBar; }
    [[nodiscard]] QMdiArea* MdiArea() const { return m_pMdiArea; }
    [[nodiscard]] CChildFrame* ActiveChild() const;
    [[nodiscard]] CScrivelView* ActiveView() const;
    [[nodiscard]] CScrivelDoc* ActiveDocument() const;
    [[nodiscard]] QList<CChildFrame*> ChildFrames() const;
    // Which menu is showing: 128 without a document window, 129 with one.
    [[nodiscard]] int MenuResource() const { return m_nMenuResource; }

    void SetPrinter(QPrinter* pPrinter) { m_pPrinter = pPrinter; }
    // Where the frame's own commands tell the user what went wrong.
    void SetUserInteraction(IUserInteraction* pUi) { m_pUi = pUi; }
    // Where the CAP, NUM and SCRL panes read the lock keys; Create() sets the windowing
    // system's, tests their own.
    void SetLockKeyState(std::unique_ptr<ILockKeyState> pState);

    // IDocumentWindows
    void CreateDocumentWindow(CScrivelDoc* pDoc) override;
    void ActivateDocumentWindow(CScrivelDoc* pDoc) override;
    // Once its window shows, from the event loop.
    void AskPasswordOfOpened(CScrivelDoc* pDoc) override;

    // Files dropped on the window or handed over by a second start.
    void OpenFiles(const QStringList& paths);

    // The font and line wrapping of every edit view, kept in the settings.
    [[nodiscard]] const QFont& EditorFont() const { return m_editorFont; }
    void SetEditorFont(const QFont& font);
    [[nodiscard]] bool WordWrap() const { return m_bWordWrap; }
    void SetWordWrap(bool bWrap);
    // The place kept when the window closes: where it is shown, except that a windowing system
    // that does not tell positions (Wayland) keeps the position stored before.
    static CWindowPlacement PlacementToStore(const CWindowPlacement& shown,
                                             const std::optional<CWindowPlacement>& saved,
                                             bool bPositionKnown);
    // The font a stored description gives, or the system's fixed-width font for none (or one
    // that cannot be read).
    static QFont EditorFontFrom(const std::optional<std::string>& description);

    // Connects every command's action to what it does; once all its targets exist.
    void ConnectCommands(const SCommandTargets& targets);
    // The frame's own commands.
    void OnFileClose();
    void OnFilePrint();
    void OnFilePrintPreview();
    void OnViewFont();
    void OnWindowNew();
    void OnWindowArrange();
    void OnExplorerShortcut();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The place the window had when it was last closed, or a share of the screen, with the
    // whole window (frame and title bar included, once the window manager has framed it) on
    // the screen.
    void RestorePlacement();
    void KeepOnScreen();
    void SavePlacement() const;
    void CreateActions();
    void BuildMenu(int nResource);
    void UpdateRecentFileItems();
    void UpdateWindowMenu(QMenu* pMenu);
    void CreateStatusBar();
    void UpdateIndicators();
    void UpdatePositionPane();
    void LoadEditorSettings();
    void OnChildActivated(QMdiSubWindow* pWindow);
    void UpdateCommandStates();
    void UpdateTitles();
    // The status bar follows a document that loads its text a piece at a time.
    void ShowLoadProgress(const CScrivelDoc* pDoc, int nPercent);
    void OnLoadProgress(int nPercent);
    static QStringList LocalFilesOf(const QMimeData* pData);

    CDocManager& m_manager;
    CRecentFileList& m_recent;
    QMdiArea* m_pMdiArea = nullptr;
    QStatusBar* m_wndStatusBar = nullptr;
    CToolBarEx* m_wndToolBar = nullptr;
    QList<QLabel*> m_indicators;
    QLabel* m_pPositionPane = nullptr;
    QFont m_editorFont;
    bool m_bWordWrap = true;
    std::unique_ptr<ILockKeyState> m_pLockKeys;
    QHash<int, QAction*> m_actions;
    QList<QAction*> m_recentActions;
    QPointer<CScrivelView> m_pConnectedView;
    QList<QMetaObject::Connection> m_viewConnections;
    QPrinter* m_pPrinter = nullptr;
    IUserInteraction* m_pUi = nullptr;
    int m_nMenuResource = 0;
    // The title as UpdateTitles() made it.
    QString m_strTitle;
};
