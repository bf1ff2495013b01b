// The control module's string table.
#include "corvane/base/strings.h"

namespace {

constexpr corvane::StringResource kControlStrings[] = {
    {1, "Corvane"},
    {2, "Corvane Property Page"},
    {100, "General"},
    {420, "This object can not be inserted into Excel97 document.\nPlease choose Corvane for Excel 97"},
    {450, "AmbrelOnSign"},
    {451, "Sign Document"},
    {452, "AmbrelOnVerify"},
    {453, "Verify OK"},
    {454, "AmbrelOnInvalid"},
    {455, "Invalid Signature"},
    {456, "AppEvents\\Schemes\\Apps\\Ambrel"},
    {500, "Sign the document"},
    {501, "Verify the inkmark"},
    {502, "Inkmark Properties"},
    {506, "Open inkmark file"},
    {507, "Inkmark Files (*.dmk)|*.dmk"},
    {512, "About"},
    {515, "Verify this inkmark only"},
    {603, "Rich Text Format"},
    {705, "Display options"},
    {706, "Display font only. Inkmark is hidden until verifying."},
    {707,
     "Display font only.  Inkmark is hidden until verifying. Inkmark owner defenition - end user can not "
     "change this option."},
    {708, "Display only a graphic preview, try this option in case of double image."},
    {709, "Normal signature display."},
    {710, "Inkmark display options"},
};

const corvane::StringTable controlStrings(kControlStrings);

} // namespace
