// The server's texts, by their resource ids.
#include "server_resources.h"

#include "corvane/base/strings.h"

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
};

} // namespace

void RegisterServerResources() {
    // A table made on first use belongs to the module that asks, the program or a test linking the server.
    static const corvane::StringTable strings(kStrings);
}
