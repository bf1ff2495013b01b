// The control's display options dialog as the server shows it, under the server's own template id.
#pragma once

#include "display_options_dlg.h"

class CSrvDisplayOptionsDlg : public CDisplayOptionsDlg {
public:
    enum { IDD = 134 };
    explicit CSrvDisplayOptionsDlg(CWnd* parent = nullptr) : CDisplayOptionsDlg(parent) {
        m_template.id = IDD;
    }
};
