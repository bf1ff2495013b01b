// The control's one property page, for a design environment: it shows nothing to set.
#pragma once

#include "corvane/ole/property_page.h"

class CVexelPropPage : public COlePropertyPage {
public:
    enum { IDD = 100 };
    CVexelPropPage();
};
