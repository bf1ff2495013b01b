// CDialog: a dialog built from its template, run modally through the modal runner or shown modeless.
#pragma once

#include "corvane/ui/dialog_template.h"
#include "corvane/ui/wnd.h"

class CDataExchange;
class QDialog;

class CDialog : public CWnd {
public:
    explicit CDialog(const DialogTemplate& dialogTemplate = {}, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    // A modeless dialog: built, initialised and shown; it lives until DestroyWindow.
    BOOL Create(CWnd* parent = nullptr);
    void EndDialog(int result);
    // Moves data between the controls and the members (save: controls to members, with validation);
    // FALSE when a check refused a value (its message was shown and its control has the focus).
    BOOL UpdateData(BOOL save = TRUE);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange*) {}

    void GotoDlgCtrl(CWnd* control);
    void NextDlgCtrl();
    void SetDefID(UINT id);
    UINT GetDefID() const { return m_defId; }
    // Dialog units to pixels, by the dialog font.
    void MapDialogRect(LPRECT rect) const;
    const DialogTemplate& GetTemplate() const { return m_template; }
    UINT GetTemplateId() const { return m_template.id; }

    // For the modal runner: build the window and run the initialisation; then show it; then read the end.
    BOOL CreateModalWindow();
    void ShowModalWindow();
    bool IsEnded() const { return m_ended; }
    INT_PTR GetModalResult() const { return m_result; }
    QDialog* GetDialogWidget() const;

    BOOL OnCmdMsg(UINT id, UINT code, CCmdUI* cmdUI) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnClose() override;

protected:
    // Makes the controls of the dialog's window; a sheet makes its tabs and button row instead.
    virtual void BuildWindow(QWidget* window);
    void FocusFirstControl();
    // Makes `window` this dialog's window, fills it and runs the initialisation (a page inside a sheet).
    BOOL InitialiseWindow(QWidget* window);

    DialogTemplate m_template;
    CWnd* m_pParentWnd;

private:
    BOOL BuildAndInitialise(CWnd* parent);

    bool m_ended = false;
    INT_PTR m_result = -1;
    UINT m_defId = IDOK;
};

// About boxes set their notice in a thin 11-pixel Swiss face derived from the control's own font, kept in
// `font` for the dialog's life; a control without a font keeps the template's.
void SetAboutNoticeFont(CWnd* notice, CFont& font);
