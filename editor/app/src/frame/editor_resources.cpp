// The editor's string table, menus, accelerators and toolbars.
#include "frame/editor_resources.h"

#include "corvane/base/strings.h"
#include "corvane/outline/symbol_stage.h"
#include "corvane/ui/control_bars.h"
#include "corvane/ui/menu.h"
#include "frame/resource_ids.h"

// Both functions are declared outside the unnamed namespace because their definitions lie in other
// translation units. Declared inside it, they would be different functions with internal linkage,
// and the calls in RegisterEditorResources would not link.
void RegisterEditorPictures(); // made from the pictures folder by the build
void RegisterEditorIcons();

namespace {

// One row per id, holding the text that id stands for. The two document rows follow MFC's document
// string, whose fields are split by \n: window title, document name, name for New, filter name,
// filter extension, registry id, registry name. The order counts, so a field left out still needs
// its \n. The bitmap row gives a filter and ".bmp"; the symbol row leaves both blank, as symbol
// documents are opened without a file.
constexpr corvane::StringResource kStrings[] = {
    {IDR_MAINFRAME, "DMK Editor"},
    {IDR_BITMAP_DOCUMENT, "\nBitmap\nBitmap\nBitmap Files (*.bmp)\n.bmp\nCorvaEd.Bitmap\nCorvaEd Bitmap"},
    {IDR_SYMBOL_DOCUMENT, "\nZarn Symbol\nZarn Symbol\n\n\nCorvaEd.ZarnSymbol\nCorvaEd Zarn Symbol"},
    // Commands: the status-line prompt, then the tool tip.
    {ID_FILE_NEW, "Create a new bitmap\nNew Bitmap"},
    {ID_FILE_OPEN, "Open an existing bitmap\nOpen BMP file"},
    {ID_SCANNER, "Acquire an image from the scanner\nScanner"},
    {ID_ADVANCED_EDITING, "Advanced editing\nAdvanced editing"},
    {ID_NEXT_STAGE, "Move to the next stage\nMove to the next stage"},
    {ID_CREATE_INKMARK, "Create inkmark\nCreate inkmark"},
    {ID_PREVIOUS_STAGE, "Return to the previous stage\nReturn to the previous stage"},
    {ID_ZOOM_IN, "Zoom in\nZoom in"},
    {ID_ZOOM_OUT, "Zoom out\nZoom out"},
    {ID_STRAIGHT_LINE, "Straight line\nStraight line"},
    {ID_FREE_HAND_LINE, "Free hand  line\nFree hand  line"},
    {ID_TOGGLE_BLACK_WHITE, "Toggle black white\nToggle black white"},
    {ID_INVERT, "Invert black - white \nInvert black - white "},
    {ID_CONNECT_PIXELS, "Auto connects pixels\nAuto connects pixels"},
    {ID_AUTO_CROP, "Auto cropping\nAuto cropping"},
    {ID_CROP, "Crop a selected area\nCrop a selected area"},
    {ID_ROTATE, "Rotate straight angles\nRotate straight angles"},
    {ID_MARGINS, "Sizing margins\nSizing margins"},
    {ID_IMAGE_SIZE, "Change image size\nChange image size"},
    {ID_ERASER, "Eraser\nEraser"},
    {ID_CONTEXT_HELP, "Display help\nDisplay help"},
    {ID_SHOW_FILL, "Show  fill\nShow  fill"},
    {ID_HIDE_CONTROLS, "Hide controls\nHide controls"},
    {ID_SHOW_POINTS, "Show\\hide points\nShow\\hide points"},
    {ID_EDIT_PATH, "Edit path\nEdit path"},
    {ID_DELETE_PATH, "Delete a path\nDelete a path"},
    {ID_DELETE_CONTOUR, "Delete a contour\nDelete a contour"},
    {ID_TOGGLE_CURVE, "Toggle curve\\line\nToggle curve\\line"},
    {ID_SPLIT_PATH, "Split path\nSplit path"},
    {ID_NEW_CONTOUR, "New contour\nNew contour"},
    {ID_RECALCULATE_HINTING, "Recalculate Hinting\nRecalculate Hinting"},
    {ID_HORIZONTAL_HINTING, "Show horizontal hinting\nShow horizontal hinting"},
    {ID_VERTICAL_HINTING, "Show vertical hinting\nShow vertical hinting"},
    {ID_HORIZONTAL_GUIDELINES, "Show horizontal guidelines\nShow horizontal guidelines"},
    {ID_VERTICAL_GUIDELINES, "Show vertical guidelines\nShow vertical guidelines"},
    {ID_REVERT_TO_OUTLINE, "Revert to outline contour\nRevert to outline contour"},
    {ID_SHOW_BMP, "Hide/Show BMP\nHide/Show BMP"},
    {ID_LINE_WIDTH_COMBO, "Choose line width\nChoose line width"},
    {32861, " 1 pixel line"},
    {32862, " 3 pixel line"},
    {32863, " 6 pixel line"},
    {32864, " 9 pixel line"},
    // Status panes.
    {ID_INDICATOR_SIZE, "SIZE"},
    {ID_INDICATOR_IMAGE, "IMAGE"},
    {ID_INDICATOR_WORLD, "WORLD"},
    {ID_INDICATOR_SCREEN, "SCREEN"},
    {ID_INDICATOR_ZOOM, "ZOOM"},
    {ID_INDICATOR_EXT, "EXT"},
    // Messages.
    {IDS_SIZE_OUT_OF_RANGE, "F"},
    {IDS_DELETE_CONTOUR, "Delete this contour?"},
    {IDS_REGION_TOO_BIG, "The selected region too big..."},
    {IDS_ZOOM_MINIMUM, "Minimum Zoom limit !"},
    {IDS_SYMBOL_EMPTY, "Can't recalculate hinting or create a font, Symbol is empty !"},
    {IDS_TOO_MANY_CONTOURS, "Too many contours... unable to show fill."},
    {IDS_CLOSE_SCANNER, "Please close your scanner..."},
    {IDS_TOO_FEW_PATHS, "Contour can't have less then 3 paths!"},
    {IDS_ZOOM_LIMIT_WITH_BITMAP, "You have reached zoom limit with bitmap\nBitmap will be hidden..."},
    {IDS_ZOOM_LIMIT, "You have reached zoom limit."},
    {corvane::kBitmapEmptyMessageId, corvane::kBitmapEmptyMessage},
    {IDS_TOO_SMALL_TO_CROP, " Bitmap is too small for cropping"},
    {IDS_CROPPING_CONTINUE, "You are cropping the bitmap. Continue?"},
    {IDS_NOT_BMP, "Cannot load or file is not BMP type"},
    {IDS_NOT_BLACK_WHITE, "Bitmap is not a black\\white file"},
    {IDS_TOO_MANY_POINTS, "Too many points! Can't show preview...\nPlease increase separation factor."},
    {IDS_PREVIEW_TOO_COMPLEX_SYMBOL,
     "inkmark is too complex... preview could not initialize!\nPlease increase separation factor."},
    {IDS_PREVIEW_TOO_COMPLEX_BITMAP,
     "inkmark is too complex... preview could not initialize!\nPlease increase separation factor."},
    {IDS_X509_EDITOR_CERTIFICATE,
     "Your editor certificate is set to X509 system certificate,\nYou can not update "
     "inkmark's editor certificate with it."},
    {IDS_TEMP_FILE, "Temp File could not be opened\nPlease Contact your system manager."},
    {IDS_NO_STATUS_BAR, "Failed to create status bar"},
    {IDS_NO_TOOLBAR, "Failed to create main toolbar"},
};
// No other code here names this object: constructing it from kStrings is all its work, and that
// happens during static initialisation, before RegisterEditorResources is called. As kStrings is
// constexpr, its rows are in place by then, whatever the order in which other files initialise.
const corvane::StringTable strings(kStrings);

// A submenu of File, not a command: the 0 in the id's place goes with the list of children, and
// only the children carry command ids. It is built anew on each call, so every File menu has its
// own copy.
MenuItem CertificateMenu() {
    return {"Issuer's Corvane &Certificate",
            0,
            {{"Create Issuer's Corvane certificate", ID_CREATE_ISSUER_CERTIFICATE},
             {"Use Issuer's Corvane certificate", ID_USE_ISSUER_CERTIFICATE},
             {"Update certificate in inkmark files", ID_UPDATE_CERTIFICATE_IN_FILES},
             {"&Select private key file", ID_SELECT_PRIVATE_KEY_FILE},
             {"Set signable data", ID_SET_SIGNABLE_DATA},
             {"Select Issuer's X509 certificate", ID_SELECT_X509_CERTIFICATE}}};
}

// Has the same shape as CertificateMenu: id 0 and a list of children. Both commands work on
// inkmark files rather than on the open document, which is why FileMenu puts them into the part
// that all three menus share.
MenuItem InkmarksMenu() {
    return {"&Inkmarks",
            0,
            {{"&Update inkmark properties", ID_UPDATE_INKMARK_PROPERTIES},
             {"D&uplicate inkmark", ID_DUPLICATE_INKMARK}}};
}

// The File menu; a document's adds its own commands after Open and New.
MenuItem FileMenu(std::vector<MenuItem> documentItems) {
    // The result is always these two items, then the document's, then the ten shared entries
    // below. The main frame passes none and gets 12 entries, the bitmap document passes 4 and gets
    // 16, the symbol document passes 2 and gets 14.
    std::vector<MenuItem> items{{"&Open...\tCtrl+O", ID_FILE_OPEN}, {"&New\tCtrl+N", ID_FILE_NEW}};
    // The list was taken by value, so its items can be moved out without touching anything of the
    // caller's.
    for (MenuItem& item : documentItems)
        items.push_back(std::move(item));
    // The vector type is spelled out because a bare braced list gives the loop no element type.
    // The temporary lives until the loop ends, and each item is a copy that can then be moved.
    // "Recent File" marks the place where, in MFC's way, the recent file names go; its id is the
    // first of the four that CEditorApp maps to OnOpenRecentFile.
    for (MenuItem item : std::vector<MenuItem>{{""},
                                               {"Recent File", ID_FILE_MRU_FILE1},
                                               {""},
                                               CertificateMenu(),
                                               InkmarksMenu(),
                                               {""},
                                               {"&Select source", ID_SELECT_SOURCE},
                                               {"&Acquire\tCtrl+A", ID_ACQUIRE},
                                               {""},
                                               {"E&xit", ID_APP_EXIT}})
        items.push_back(std::move(item));
    return {"&File", 0, std::move(items)};
}

// Works like FileMenu but has no shared tail, so the document's items end the menu. The bitmap
// document passes 5 entries and gets 7, the symbol document passes 12 and gets 14. A document's
// list starts with its own divider, which keeps the main frame's menu from ending in one.
MenuItem ViewMenu(std::vector<MenuItem> documentItems) {
    std::vector<MenuItem> items{{"&Toolbar", ID_VIEW_TOOLBAR}, {"&Status Bar", ID_VIEW_STATUS_BAR}};
    for (MenuItem& item : documentItems)
        items.push_back(std::move(item));
    return {"&View", 0, std::move(items)};
}

// Used by the two document menus only: tiling and cascading arrange child windows, and the main
// frame's own menu is the one for when no document is open.
MenuItem WindowMenu() {
    return {"&Window",
            0,
            {{"Tile  Windows: &Vertical", ID_TILE_VERTICAL},
             {"Tile Windows: &Horizontal", ID_TILE_HORIZONTAL},
             {"&Cascade Windows", ID_CASCADE}}};
}

// Closes all three menus. Help Topics sends the same command as F1 in the accelerator table, and
// About reaches CEditorApp::OnAppAbout.
MenuItem HelpMenu() {
    return {"&Help", 0, {{"&Help Topics", ID_HELP_FINDER}, {""}, {"&About DMK Editor...", ID_APP_ABOUT}}};
}

// Each menu is registered under the id that InitInstance gives to the frame or to a document
// template. The string table uses these ids too, so one id ties together a window's texts and its
// menu; changing it in one place only would break that tie.
void RegisterMenus() {
    corvane::ui::RegisterMenu(IDR_MAINFRAME, {{FileMenu({}), ViewMenu({}), HelpMenu()}});
    // Only this menu offers Save and Save As. Its Advanced Toolbar item sends
    // ID_BMP_EDITING_TOOLBAR, while the item of nearly the same name in the symbol menu sends
    // ID_SYMBOL_EDIT_TOOLBAR.
    corvane::ui::RegisterMenu(IDR_BITMAP_DOCUMENT,
                              {{FileMenu({{"&Save\tCtrl+S", ID_FILE_SAVE},
                                          {"Save &As...", ID_FILE_SAVE_AS},
                                          {""},
                                          {"P&rint Setup...", ID_FILE_PRINT_SETUP}}),
                                {"&Edit",
                                 0,
                                 {{"Undo", ID_UNDO},
                                  {"&Connect pixels", ID_CONNECT_PIXELS},
                                  {"Straight &Factor", ID_PATH_PARAMETERS}}},
                                ViewMenu({{""},
                                          {"&Advanced Toolbar", ID_BMP_EDITING_TOOLBAR},
                                          {"&BMP Toolbar", ID_BMP_STAGE_TOOLBAR},
                                          {"Zoom 1:1", ID_ZOOM_ONE_TO_ONE},
                                          {"Refresh Screen", ID_REFRESH_SCREEN}}),
                                {"&Stage", 0, {{"Ne&xt", ID_NEXT_STAGE}, {"&Finish", ID_CREATE_INKMARK}}},
                                WindowMenu(),
                                HelpMenu()}});
    // Undo, Zoom 1:1, Refresh Screen and Finish send the same ids as in the bitmap menu, so the id
    // alone does not tell which stage is meant. "Show Controls" carries ID_HIDE_CONTROLS, the
    // command whose tool tip reads "Hide controls".
    corvane::ui::RegisterMenu(
        IDR_SYMBOL_DOCUMENT,
        {{FileMenu({{""}, {"P&rint Setup...", ID_FILE_PRINT_SETUP}}),
          {"&Edit",
           0,
           {{"&UnDo\t  Ctrl+Z", ID_UNDO},
            {"&ReDo\t  Ctrl+Y", ID_REDO},
            {""},
            {"&Preview Fill separation\t  Ctrl+P", ID_PREVIEW_FILL_SEPARATION}}},
          ViewMenu({{""},
                    {"Zarn Symbol Toolbar", ID_SYMBOL_STAGE_TOOLBAR},
                    {"Advanced Toolbar\tA", ID_SYMBOL_EDIT_TOOLBAR},
                    {"Zarn Symbol  Views Toolbar", ID_HINTING_TOOLBAR},
                    {"Views Monitor", ID_VIEWS_MONITOR},
                    {""},
                    {"Show BMP\tB", ID_SHOW_BMP},
                    {"Show Controls\tC", ID_HIDE_CONTROLS},
                    {"Fill Contours\tF", ID_SHOW_FILL},
                    {"Show Points\tP", ID_SHOW_POINTS},
                    {"Zoom 1:1 \t Ctrl+1", ID_ZOOM_ONE_TO_ONE},
                    {"Refresh Screen\tR", ID_REFRESH_SCREEN}}),
          {"&Tools",
           0,
           {{"Edit path\t      E", ID_EDIT_PATH},
            {"Delete path\t      D", ID_DELETE_PATH},
            {"&Delete contour", ID_DELETE_CONTOUR},
            {"&New contour", ID_NEW_CONTOUR},
            {"Split path\t      S", ID_SPLIT_PATH},
            {"Toggle curve\t      T", ID_TOGGLE_CURVE}}},
          {"&Stage", 0, {{"&Finish\tCtrl+F", ID_CREATE_INKMARK}, {"&Back\tCtrl+B", ID_PREVIOUS_STAGE}}},
          WindowMenu(),
          HelpMenu()}});
}

// Buttons stand in the order of their ids. An id shared with a menu item runs the same command,
// and its prompt and tool tip come from the string table row with that id, so a new button needs a
// row there as well.
void RegisterToolBars() {
    using corvane::ui::RegisterToolBar;
    // The bar for when no bitmap is open: OnFileNew shows it again after closing one, and
    // ShowActiveChild hides it once a child window is up.
    RegisterToolBar(IDR_START_BAR, {{ID_FILE_OPEN, ID_FILE_NEW, ID_SCANNER}, {64, 32}});
    // Repeats Open and New because the start bar is hidden while a document is shown.
    RegisterToolBar(
        IDR_BITMAP_STAGE_BAR,
        {{ID_FILE_OPEN, ID_FILE_NEW, ID_ADVANCED_EDITING, ID_NEXT_STAGE, ID_CREATE_INKMARK}, {64, 32}});
    // Going back takes the place of going on. ID_ADVANCED_EDITING is on the bitmap stage's bar
    // too, so its handler has to find out which stage is active.
    RegisterToolBar(IDR_SYMBOL_STAGE_BAR,
                    {{ID_ADVANCED_EDITING, ID_PREVIOUS_STAGE, ID_CREATE_INKMARK}, {64, 32}});
    // ID_LINE_WIDTH_ROOM stands here twice, at positions 0 and 5, so a search by id cannot tell
    // the two apart; code that needs one of them must go by position. Inserting a button before
    // them shifts those positions.
    RegisterToolBar(IDR_LINE_WIDTH_BAR,
                    {{ID_LINE_WIDTH_ROOM, ID_ZOOM_IN, ID_ZOOM_OUT, ID_LINE_WIDTH_GAP, ID_LINE_WIDTH_READ,
                      ID_LINE_WIDTH_ROOM, ID_STRAIGHT_LINE, ID_FREE_HAND_LINE, ID_TOGGLE_BLACK_WHITE,
                      ID_INVERT, ID_CONNECT_PIXELS, ID_AUTO_CROP, ID_CROP, ID_ROTATE, ID_MARGINS,
                      ID_IMAGE_SIZE, ID_ERASER, ID_CONTEXT_HELP},
                     {24, 22}});
    // Recalculate Hinting is offered by this bar alone; no menu above has it.
    RegisterToolBar(IDR_SYMBOL_EDIT_BAR,
                    {{ID_SYMBOL_EDIT_ROOM, ID_SHOW_FILL, ID_HIDE_CONTROLS, ID_SHOW_POINTS, ID_ZOOM_IN,
                      ID_ZOOM_OUT, ID_EDIT_PATH, ID_DELETE_PATH, ID_DELETE_CONTOUR, ID_TOGGLE_CURVE,
                      ID_SPLIT_PATH, ID_NEW_CONTOUR, ID_RECALCULATE_HINTING, ID_CONTEXT_HELP},
                     {24, 22}});
    // Of these six commands only ID_SHOW_BMP is also in the symbol document's View menu; the other
    // five are reached through this bar.
    RegisterToolBar(IDR_HINTING_BAR, {{ID_HORIZONTAL_HINTING, ID_VERTICAL_HINTING, ID_HORIZONTAL_GUIDELINES,
                                       ID_VERTICAL_GUIDELINES, ID_REVERT_TO_OUTLINE, ID_SHOW_BMP},
                                      {64, 20}});
}

} // namespace

// Has to run before InitInstance loads the main frame, which looks for its menu under
// IDR_MAINFRAME. The strings are not registered here, as their table sets itself up.
void RegisterEditorResources() {
    RegisterEditorPictures();
    RegisterEditorIcons();
    RegisterMenus();
    RegisterToolBars();
    RegisterSymbolViewCursors();
    RegisterToolCursors();
    // FVIRTKEY makes 'A' the key itself, whatever the state of Caps Lock. Modifiers must match
    // exactly, so F1 and Shift+F1 are separate commands. The casts fit the ids to the 16-bit
    // command field, so an id above 65535 would be cut. Shortcut text in a menu label binds no
    // key; an entry like these does.
    corvane::ui::RegisterAccelerators(IDR_MAINFRAME, {{FVIRTKEY | FCONTROL, 'A', WORD(ID_ACQUIRE)},
                                                      {FVIRTKEY | FCONTROL, 'N', WORD(ID_FILE_NEW)},
                                                      {FVIRTKEY | FCONTROL, 'O', WORD(ID_FILE_OPEN)},
                                                      {FVIRTKEY, VK_F1, WORD(ID_HELP_FINDER)},
                                                      {FVIRTKEY | FSHIFT, VK_F1, WORD(ID_CONTEXT_HELP)}});
}
