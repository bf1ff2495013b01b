// "Document Inkmark data" (dialog 10217): the document text an inkmark signed, wrapped into lines of 39
// characters, with its size in bytes. It only displays.
#pragma once

#include "corvane/engine_ui/engine_dialog.h"
#include "corvane/ui/gdi.h"

#include <string>
#include <string_view>

class CSignedDataDlg : public corvane::engine_ui::CEngineDialog {
public:
    static constexpr UINT kTemplateId = 10217;
    static constexpr int kTextEdit = 10138;
    static constexpr int kSizeLine = 10139;

    explicit CSignedDataDlg(CWnd* parent = nullptr);
    void SetText(const CString& text) { m_text = text; }

    BOOL OnInitDialog() override;

    // The text as shown: a line break becomes one blank, unless it starts the text or follows another
    // break; a CR LF follows every 39 characters taken over.
    static std::string Wrapped(std::string_view text);

private:
    void OnHelpButton();

    CString m_text;
    CFont m_font; // Courier 10, so the 39-character lines keep their columns
};
