// Control bars of a frame: toolbars of command buttons and the status bar with its panes.
#pragma once

#include "corvane/ui/dialog_template.h"
#include "corvane/ui/wnd.h"

#include <memory>
#include <string>
#include <vector>

class CFont;
class CFrameWnd;

inline constexpr UINT TBBS_BUTTON = 0x00;
inline constexpr UINT TBBS_SEPARATOR = 0x01;
inline constexpr UINT TBBS_CHECKBOX = 0x02;
inline constexpr UINT SBPS_NORMAL = 0x0000;
inline constexpr UINT SBPS_NOBORDERS = 0x0100;
inline constexpr UINT SBPS_STRETCH = 0x0800;

namespace corvane::ui {
// A toolbar resource: its buttons in order (0 for a separator) and the button size. Its picture is the
// bitmap resource of the same id: one cell per button that is not a separator, side by side.
struct ToolBarTemplate {
    std::vector<UINT> buttons;
    SIZE buttonSize{24, 22};
};
void RegisterToolBar(UINT id, ToolBarTemplate toolBar);
} // namespace corvane::ui

class CControlBar : public CWnd {
public:
    void EnableDocking(DWORD style) { m_dockStyle = style; }
    DWORD GetBarStyle() const { return m_barStyle; }
    void SetBarStyle(DWORD style) { m_barStyle = style; }
    CFrameWnd* GetParentFrame() const { return m_frame; }
    // Controls placed on the bar send their commands to the frame.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

protected:
    CFrameWnd* m_frame = nullptr;
    DWORD m_barStyle = 0;
    DWORD m_dockStyle = 0;
};

class CToolBar : public CControlBar {
public:
    CToolBar();
    ~CToolBar() override;
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | 0x2000, UINT id = 0xE800);
    BOOL CreateEx(CWnd* parent, DWORD ctrlStyle = 0, DWORD style = WS_CHILD | WS_VISIBLE | 0x2000,
                  RECT borders = {0, 0, 0, 0}, UINT id = 0xE800);
    BOOL LoadToolBar(UINT id);
    // Replaces the picture by bitmap resource `id`; each button keeps its cell number.
    BOOL LoadBitmap(UINT id);
    BOOL SetButtons(const UINT* ids, int count);
    // `image` is a separator's width, or a button's cell in the picture.
    void SetButtonInfo(int index, UINT id, UINT style, int image);
    void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
    UINT GetItemID(int index) const;
    int CommandToIndex(UINT id) const;
    int GetCount() const { return int(m_buttons.size()); }
    void GetItemRect(int index, LPRECT rect) const;
    // A control made on the bar with the id of a separator takes the separator's place (a combo box in a
    // toolbar); the control's own rectangle is not used.
    void PlaceControl(QWidget* control);
    // Every button asks its update handler for its enabled and checked state.
    void UpdateButtons();

private:
    struct Button {
        UINT id;
        UINT style;
        int image; // a separator's width, or the button's cell in the picture (-1: none)
        class QAction* action;
        QWidget* room; // a separator's place
    };
    void Rebuild();
    void SetIcons();
    std::vector<Button> m_buttons;
    SIZE m_buttonSize{24, 22};
    std::unique_ptr<class QImage> m_picture;
    int m_cells = 0;
};

// A bar holding the controls of a dialog template, docked at a side of the frame.
class CDialogBar : public CControlBar {
public:
    BOOL Create(CWnd* parent, const DialogTemplate& dialogTemplate, UINT style, UINT id);
};

class CStatusBar : public CControlBar {
public:
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | 0x8000, UINT id = 0xE801);
    // Pane 0 may be ID_SEPARATOR (the message pane); each other pane shows its id's string at first.
    BOOL SetIndicators(const UINT* ids, int count);
    BOOL SetPaneText(int index, const char* text, BOOL update = TRUE);
    std::string GetPaneText(int index) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    int CommandToIndex(UINT id) const;
    UINT GetItemID(int index) const;
    int GetCount() const { return int(m_panes.size()); }
    void SetFont(CFont* font, BOOL redraw = TRUE);

private:
    struct Pane {
        UINT id;
        UINT style;
        int width;
        class QLabel* label;
    };
    static void FitPane(Pane& pane);
    std::vector<Pane> m_panes;
};
