// The control module's string table.
#include "corvane/base/strings.h"

namespace {

// The ids are written as bare numbers here, while control_strings.h gives them names, so a
// renumbered entry must change in both. Adjacent literals are joined with nothing between them,
// which is why a broken line ends in its own space or newline. Ids 451, 453 and 455 have no name
// in the header: each is the label one above its sound event, so 450 goes with 451. Entry 508 is
// also loaded through a separate constant in holder_state.cpp.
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
    {503, "This document is unsigned so Corvane can't verify it.\nWould you like to sign it now ?"},
    {506, "Open inkmark file"},
    {507, "Inkmark Files (*.dmk)|*.dmk"},
    {508, "Corvane Inkmark"},
    {509, "No inkmark data available"},
    {510, "Font can not be created - please contact Halvard Ltd."},
    {511, " "},
    {512, "About"},
    {513, "This document can not be signed"},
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
    {711,
     "You are signing all document data. \nData might be still unset. Please verify \nyour inkmark and if "
     "invalid, \nsign again."},
    {61748,
     "This inkmark is invalid, since a previous inkmark in this document has been deleted, or has not "
     "been verified.\nThis  document will be valid only if all previous inkmarks are  present and valid."},
    {61749,
     "Cannot sign document.\n\nAll previous inkmarks in the document must be present and verified.\n\nAt "
     "least one of the previous inkmarks in this document has been deleted or has not been validated.\n\n"
     "Verify all previous inkmarks, before you sign.\n"},
    {61751,
     "This inkmark is invalid, since a previous inkmark in this document is invalid.\nThis document will "
     "be valid only if all previous inkmarks are present and valid."},
};

// The object has internal linkage and nothing here calls it, so whatever it does for lookups
// happens in its constructor, during static initialization. A static initializer in another source
// file therefore can't count on these texts being available yet.
const corvane::StringTable controlStrings(kControlStrings);

} // namespace
