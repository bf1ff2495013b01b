// The server's texts, by their resource ids.
#include "server_resources.h"

#include "corvane/base/strings.h"
#include "corvane/ui/cmd_target.h"
#include "corvane/ui/menu.h"
#include "corvane/ui/window_constants.h"

#include <vector>

namespace {

constexpr corvane::StringResource kStrings[] = {
    {IDP_OLE_INIT_FAILED,
     "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {IDS_OPEN_INKMARK_TITLE, "Open inkmark file"},
    {IDS_INKMARK_FILTER, "Inkmark Files (*.dmk)|*.dmk"},
    {IDP_NO_SELECTED_AREA, "Can not sign : There is no selected area"},
    {IDS_DISPLAY_OPTIONS_KEY, "Inkmark display options"},
    {IDR_MAINFRAME,
     "CorvaSrv\n\nCorvane\nInkmark Files (*.dmk)\n.dmk\nCorvaSrv.Document\nCorvane for Excel 97"},
    {IDS_VERB_SIGN_ALL, "Sign All"},
    {IDS_VERB_VERIFY, "Verify the inkmark"},
    {IDS_VERB_PROPERTIES, "Inkmark Properties"},
    {IDS_VERB_ABOUT, "About "},
    {IDS_VERB_SIGN_SELECTED, "Sign Selected"},
    {IDS_VERB_SIGNING_MODE_OPTIONS, "Signing mode options"},
    {IDS_VERB_VERIFY_ONLY, "Verify this inkmark only"},
    {IDS_VERB_DISPLAY_OPTIONS, "Display options"},
    {IDS_NO_INKMARK_DATA, "No inkmark data available"},
    {IDS_FONT_NOT_CREATED, "Font can not be created - please contact Halvard Ltd."},
    {IDS_INKMARK_GLYPH, " "},
};

std::vector<MenuItem> editMenu() {
    return {{"&Undo\tCtrl+Z", ID_EDIT_UNDO},
            {""},
            {"Cu&t\tCtrl+X", ID_EDIT_CUT},
            {"&Copy\tCtrl+C", ID_EDIT_COPY},
            {"&Paste\tCtrl+V", ID_EDIT_PASTE}};
}

void registerMenus() {
    const MenuItem help{"&Help", 0, {{"&About VexelSrv...", ID_APP_ABOUT}}};
    corvane::ui::RegisterMenu(IDR_SRVR_INPLACE, MenuTemplate{{{"&Edit", 0, editMenu()}, help}});
    corvane::ui::RegisterMenu(
        IDR_SRVR_EMBEDDED,
        MenuTemplate{{{"&File", 0, {{"&Update\tCtrl+S", ID_FILE_UPDATE}, {""}, {"E&xit", ID_APP_EXIT}}},
                      {"&Edit", 0, editMenu()},
                      help}});
    corvane::ui::RegisterMenu(
        IDR_MAINFRAME,
        MenuTemplate{{{"&File", 0, {{"E&xit", ID_APP_EXIT}, {""}, {"&About VexelSrv...", ID_APP_ABOUT}}}}});
}

} // namespace

void RegisterServerResources() {
    // A table made on first use belongs to the module that asks, the program or a test linking the server.
    static const corvane::StringTable strings(kStrings);
    registerMenus();
}
