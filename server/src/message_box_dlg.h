// A message box whose message, button captions and title the caller sets; each text left empty keeps the
// dialog's own.
#pragma once

#include "corvane/mfc/cstring.h"
#include "corvane/ui/dialog.h"

#include <utility>

class CMessageBoxDlg : public CDialog {
public:
    enum { IDD = 10273 };
    static constexpr int IDC_MESSAGE = 10271;

    explicit CMessageBoxDlg(CWnd* parent = nullptr);

    void SetMessage(CString text) { m_message = std::move(text); }
    void SetOkText(CString text) { m_okText = std::move(text); }
    void SetCancelText(CString text) { m_cancelText = std::move(text); }
    void SetTitle(CString text) { m_title = std::move(text); }

    BOOL OnInitDialog() override;

private:
    CString m_message;
    CString m_okText;
    CString m_cancelText;
    CString m_title;
};
