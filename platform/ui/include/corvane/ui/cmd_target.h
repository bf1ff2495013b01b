// Command targets: the tables that map command ids and control notifications to handlers, and the
// command-state object that update handlers fill in.
#pragma once

#include "corvane/base/types.h"
#include "corvane/mfc/object.h"

#include <functional>
#include <string>
#include <vector>

struct NMHDR {
    void* hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// What an update handler sets for one command: enabled, checked, text. The menu item, toolbar button or
// status pane behind it takes the state.
class CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}
    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL on = TRUE) { m_bEnabled = on; }
    virtual void SetCheck(int check = 1) { m_nCheck = check; }
    virtual void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
    virtual void SetText(const char* text) { m_text = text ? text : ""; }

    UINT m_nID;
    BOOL m_bEnabled = TRUE;
    int m_nCheck = -1; // -1 while no handler has set it
    std::string m_text;
    bool m_bHandled = false;
    // A probe asks only whether any target has a command handler for the id.
    bool m_bProbe = false;
};

class CCmdTarget : public CObject {
public:
    // Runs the command handler of `id` for notification `code` (0 for menus, accelerators and clicks), or
    // with `cmdUI` the update handler; TRUE when this target had one.
    virtual BOOL OnCmdMsg(UINT id, UINT code, CCmdUI* cmdUI);
    // Runs the WM_NOTIFY handler of control `id` for `code`; TRUE when this target had one.
    virtual BOOL OnNotifyMsg(UINT id, UINT code, NMHDR* header, LRESULT* result);

    void BeginWaitCursor();
    void EndWaitCursor();

protected:
    // The handler tables, filled in a class's constructor in place of a static message map.
    template <class T> void MapCommand(UINT id, void (T::*fn)()) { MapControl(id, 0, fn); }
    template <class T> void MapControl(UINT id, UINT code, void (T::*fn)()) {
        m_commands.push_back({id, id, code, [this, fn](UINT) { (static_cast<T*>(this)->*fn)(); }});
    }
    // A handler that needs more than the target, such as which of several controls it serves.
    void MapControl(UINT id, UINT code, std::function<void()> fn) {
        m_commands.push_back({id, id, code, [fn = std::move(fn)](UINT) { fn(); }});
    }
    template <class T> void MapCommandRange(UINT first, UINT last, void (T::*fn)(UINT)) {
        m_commands.push_back({first, last, 0, [this, fn](UINT id) { (static_cast<T*>(this)->*fn)(id); }});
    }
    template <class T> void MapUpdate(UINT id, void (T::*fn)(CCmdUI*)) {
        m_updates.push_back({id, [this, fn](CCmdUI* ui) { (static_cast<T*>(this)->*fn)(ui); }});
    }
    template <class T> void MapNotify(UINT id, UINT code, void (T::*fn)(NMHDR*, LRESULT*)) {
        m_notifies.push_back(
            {id, code, [this, fn](NMHDR* h, LRESULT* r) { (static_cast<T*>(this)->*fn)(h, r); }});
    }

private:
    struct Command {
        UINT first, last, code;
        std::function<void(UINT)> run;
    };
    struct Update {
        UINT id;
        std::function<void(CCmdUI*)> run;
    };
    struct Notify {
        UINT id, code;
        std::function<void(NMHDR*, LRESULT*)> run;
    };
    std::vector<Command> m_commands;
    std::vector<Update> m_updates;
    std::vector<Notify> m_notifies;
    int m_waitDepth = 0;
};

// The standard command ids the framework itself handles.
inline constexpr UINT ID_SEPARATOR = 0;
inline constexpr UINT ID_FILE_NEW = 0xE100;
inline constexpr UINT ID_FILE_OPEN = 0xE101;
inline constexpr UINT ID_FILE_CLOSE = 0xE102;
inline constexpr UINT ID_FILE_SAVE = 0xE103;
inline constexpr UINT ID_FILE_SAVE_AS = 0xE104;
inline constexpr UINT ID_FILE_MRU_FILE1 = 0xE110;
inline constexpr UINT ID_FILE_MRU_LAST = 0xE11F;
inline constexpr UINT ID_FILE_PRINT_SETUP = 0xE106;
inline constexpr UINT ID_FILE_PRINT = 0xE107;
inline constexpr UINT ID_FILE_PRINT_DIRECT = 0xE108;
inline constexpr UINT ID_FILE_PRINT_PREVIEW = 0xE109;
inline constexpr UINT ID_APP_ABOUT = 0xE140;
inline constexpr UINT ID_APP_EXIT = 0xE141;
inline constexpr UINT ID_VIEW_TOOLBAR = 0xE800;
inline constexpr UINT ID_VIEW_STATUS_BAR = 0xE801;
inline constexpr UINT ID_HELP_FINDER = 0xE143;
inline constexpr UINT ID_HELP = 0xE146;
inline constexpr UINT ID_CONTEXT_HELP = 0xE145;
inline constexpr UINT ID_DEFAULT_HELP = 0xE147;
inline constexpr UINT ID_WINDOW_CASCADE = 0xE132;
inline constexpr UINT ID_WINDOW_TILE_HORZ = 0xE133;
inline constexpr UINT ID_WINDOW_TILE_VERT = 0xE134;
inline constexpr UINT ID_NEXT_PANE = 0xE150;
inline constexpr UINT ID_INDICATOR_EXT = 0xE700;
inline constexpr UINT ID_INDICATOR_CAPS = 0xE701;
inline constexpr UINT ID_INDICATOR_NUM = 0xE702;
