// The signing mode dialog: which part of each cell is signed, its value, its formula or both.
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/ui/dialog.h"

class CSignModeDlg : public CDialog {
public:
    enum { IDD = 135 };
    static constexpr int IDC_CELL_VALUE = 1000;
    static constexpr int IDC_CELL_FORMULA = 1001;
    static constexpr int IDC_CELL_BOTH = 1002;
    static constexpr int IDC_DESCRIPTION = 1003;

    explicit CSignModeDlg(CWnd* parent = nullptr);

    // 1 the value, 2 the formula, 3 both; any other option opens as 1.
    void SetOption(WORD option) { m_option = option; }
    WORD GetOption() const { return m_option; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    void Choose(WORD option);

    CString m_description;
    WORD m_option = 1;
};
