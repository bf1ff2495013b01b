// The server's texts, by their resource ids.
#include "server_resources.h"

#include "corvane/base/strings.h"
#include "corvane/ui/cmd_target.h"
#include "corvane/ui/menu.h"
#include "corvane/ui/window_constants.h"

#include <vector>

namespace {

// The layout inside a text can matter as much as its words. IDR_MAINFRAME holds the document
// template's seven fields, split at \n: window title, document name, new-file name, filter name,
// filter extension, registered type id and registered type name. The second is empty, so the
// doubled \n must stay: with a single one "Corvane" would become the document name and ".dmk" the
// filter name. The three %d of IDP_PREVIOUS_UNCONFIRMED take integers in the order expected,
// validated, additional. IDS_INKMARK_FILTER pairs a caption with its pattern at the |.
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
    // The holder's flows: sound events, messages, the dialogs' descriptions.
    {IDS_SOUND_SIGN, "AmbrelOnSign"},
    {IDS_SOUND_VERIFY, "AmbrelOnVerify"},
    {IDS_SOUND_INVALID, "AmbrelOnInvalid"},
    {IDS_SOUND_SCHEME_KEY, "AppEvents\\Schemes\\Apps\\Ambrel"},
    {IDP_OFFER_TO_SIGN,
     "This document is unsigned so Corvane can't verify it.\nWould you like to sign it now ?"},
    {IDS_HOLDER_CAPTION, "Corvane Inkmark"},
    {IDP_CANNOT_SIGN, "This document can not be signed"},
    {IDS_DISPLAY_FONT_ONLY, "Display font only. Inkmark is hidden until verifying."},
    {IDS_DISPLAY_FONT_ONLY_FORCED,
     "Display font only.  Inkmark is hidden until verifying. Inkmark owner defenition - end user can not "
     "change this option."},
    {IDS_DISPLAY_PREVIEW_ONLY, "Display only a graphic preview, try this option in case of double image."},
    {IDS_DISPLAY_BOTH, "Normal signature display."},
    {IDS_SIGN_CELL_VALUE, "Sign only the value of each cell"},
    {IDS_SIGN_CELL_FORMULA, "Sign only the formula of each cell"},
    {IDS_SIGN_CELL_BOTH, "Sign both value and formula of each cell"},
    {IDP_PREVIOUS_MISSING,
     "This inkmark is invalid, since a previous inkmark in this document has been deleted, or has not "
     "been verified.\nThis  document will be valid only if all previous inkmarks are  present and valid."},
    {IDP_PREVIOUS_REQUIRED_TO_SIGN,
     "Cannot sign document.\n\nAll previous inkmarks in the document must be present and verified.\n\nAt "
     "least one of the previous inkmarks in this document has been deleted or has not been validated.\n\n"
     "Verify all previous inkmarks, before you sign.\n"},
    {IDP_PREVIOUS_UNCONFIRMED,
     "Corvane cannot confirm that all previous inkmarks are valid.\nThis document should have %d valid "
     "inkmarks.\n Presently, only %d inkmarks are validated, and %d additional OLE objects may represent "
     "additional inkmarks that have not been validated.\nIt is recommended that you verify all inkmarks "
     "before you sign the document (run macro)"},
    {IDP_PREVIOUS_INVALID,
     "This inkmark is invalid, since a previous inkmark in this document is invalid.\nThis document will "
     "be valid only if all previous inkmarks are present and valid."},
    {IDS_SIGN_AS_IS, "Sign document as is"},
};

// Returns a fresh list on each call, so the in-place and embedded menus each own a copy of the
// same Edit commands. The entry with empty text and no command separates Undo from the clipboard
// commands; the text after \t only shows the shortcut.
std::vector<MenuItem> editMenu() {
    return {{"&Undo\tCtrl+Z", ID_EDIT_UNDO},
            {""},
            {"Cu&t\tCtrl+X", ID_EDIT_CUT},
            {"&Copy\tCtrl+C", ID_EDIT_COPY},
            {"&Paste\tCtrl+V", ID_EDIT_PASTE}};
}

// Each menu is registered under the id of the situation it serves. Top-level entries carry command
// 0 because they open a submenu instead of sending a command.
void registerMenus() {
    const MenuItem help{"&Help", 0, {{"&About VexelSrv...", ID_APP_ABOUT}}};
    // No File menu here: during in-place activation the container keeps its own.
    corvane::ui::RegisterMenu(IDR_SRVR_INPLACE, MenuTemplate{{{"&Edit", 0, editMenu()}, help}});
    // An object opened in its own window has no container menu around it, so this one adds File,
    // with Update and Exit.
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

// Must run before anything loads a text or a menu by id. The string table is built on the first
// call and lives until the program ends; a later call skips it but registers the menus again.
void RegisterServerResources() {
    // A table made on first use belongs to the module that asks, the program or a test linking the server.
    static const corvane::StringTable strings(kStrings);
    registerMenus();
}
