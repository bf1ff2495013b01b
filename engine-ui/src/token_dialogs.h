// The token dialogs of an inkmark's owner: the token list (dialog 10256) shows the bindings and the list's
// options and adds or deletes bindings; Add Token (10257) enters one binding, typed in, read from this
// computer or picked from a text file of processor serial numbers (10265). They hold plain values.
#pragma once

#include "corvane/engine/processor_serial_file.h"
#include "corvane/engine/token_list.h"
#include "corvane/engine_ui/engine_dialog.h"

#include <vector>

class CAddProcessorSerialDlg : public CDialog {
public:
    static constexpr UINT kTemplateId = 10265;
    static constexpr int kPathText = 10341;
    static constexpr int kBrowse = 10340;
    static constexpr int kList = 10339;

    explicit CAddProcessorSerialDlg(CWnd* parent = nullptr);
    // After IDOK: the chosen row.
    const CString& GetUserName() const { return m_userName; }
    const CString& GetSerial() const { return m_serial; }

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void OnBrowse();
    void OnRowChanged(NMHDR* header, LRESULT* result);
    // Loads the file at m_path into the list; OK is enabled when it gave rows, the first then selected.
    BOOL LoadFile();
    CListCtrl& List() { return *static_cast<CListCtrl*>(GetDlgItem(kList)); }

    CString m_userName;
    CString m_serial;
    CString m_path;
    int m_selected = -1;
    std::vector<ProcessorSerialRow> m_rows;
};

class CAddTokenDlg : public corvane::engine_ui::CEngineDialog {
public:
    static constexpr UINT kTemplateId = 10257;
    static constexpr int kTypeCombo = 10235;
    static constexpr int kGetLocal = 10336;
    static constexpr int kFromFile = 10251;
    static constexpr int kSerialEdit = 10228;
    static constexpr int kDescriptionEdit = 10229;

    explicit CAddTokenDlg(CWnd* parent = nullptr);
    // After IDOK.
    DWORD GetType() const { return m_type; }
    const CString& GetSerial() const { return m_serial; }
    const CString& GetDescription() const { return m_description; }

    // The token type of a combo item.
    static DWORD TypeOfItem(int item);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

protected:
    UINT PopupContext(int id) override;

private:
    void OnTypeChanged();
    void OnLeaveEdit();
    void OnGetLocal();
    void OnFromFile();
    void OnHelpButton();
    void ShowSerial(const CString& serial);

    DWORD m_type = TOKEN_PRODUCT_ID;
    CString m_description;
    CString m_serial;
};

class CTokenListDlg : public corvane::engine_ui::CEngineDialog {
public:
    static constexpr UINT kTemplateId = 10256;
    static constexpr int kList = 10223;
    static constexpr int kFindAny = 10233;
    static constexpr int kFindEvery = 10234;
    static constexpr int kEventNone = 10343;
    static constexpr int kEventDescription = 10344;
    static constexpr int kEventDescriptionAndSerial = 10345;
    static constexpr int kShowProductId = 10250;
    static constexpr int kAdd = 10225;
    static constexpr int kDelete = 10227;

    explicit CTokenListDlg(CWnd* parent = nullptr);
    void SetTokenList(const CCardNumberList& list) { m_tokens.Copy(list); }
    CCardNumberList& GetTokenList() { return m_tokens; }
    void SetReadOnly(BOOL readOnly) { m_readOnly = readOnly; }
    int GetSelectedRow() const { return m_selected; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void FillList();
    void SelectRow(int row);
    void OnRowChanged(NMHDR* header, LRESULT* result);
    void OnAdd();
    void OnDelete();
    void OnHelpButton();
    CListCtrl& List() { return *static_cast<CListCtrl*>(GetDlgItem(kList)); }

    CCardNumberList m_tokens;
    CImageList m_images;
    int m_selected = -1;
    BOOL m_readOnly = FALSE;
};
