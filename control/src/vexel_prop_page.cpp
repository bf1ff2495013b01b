/*
 * Passes the base class a dialog template and a caption.
 */
#include "vexel_prop_page.h"

#include "control_strings.h"

CVexelPropPage::CVexelPropPage()
    : COlePropertyPage(DialogTemplate{IDD, "Inkmark preview", 250, 62, {}}, vexel::ids::kPageCaption) {}
