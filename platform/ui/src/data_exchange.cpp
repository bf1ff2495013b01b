/*
 * Moves values between a dialog's controls and the program's variables and checks them on the way.
 * The flag m_bSaveAndValidate sets the direction for every function here: true reads the control
 * into the variable, false shows the variable in the control. An exchange function first prepares
 * its control, which records the id in the CDataExchange, and the checks and the failure path use
 * that recorded id. A check therefore has to follow the exchange of its own control directly. A
 * refused value shows a message and ends in an exception, so the exchanges after it do not run.
 */
#include "corvane/ui/data_exchange.h"

#include "corvane/base/wiped_text.h"
#include "corvane/ui/controls.h"
#include "corvane/ui/message_box.h"
#include "qt_bridge.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLocale>
#include <cerrno>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <limits>

using namespace corvane::ui;

// The id is recorded even when the dialog has no such control and the result is null. Clearing the
// edit flag keeps a later failure from selecting text on behalf of an earlier edit control.
CWnd* CDataExchange::PrepareCtrl(int id) {
    m_idLastControl = id;
    m_bEditLastControl = false;
    return m_pDlgWnd->GetDlgItem(id);
}

CWnd* CDataExchange::PrepareEditCtrl(int id) {
    CWnd* control = PrepareCtrl(id);
    // Set after PrepareCtrl, which has just cleared it.
    m_bEditLastControl = true;
    return control;
}

// Does not return: it ends in a throw in both directions. Only while saving does it first put the
// focus on the last prepared control and, for an edit control, select the whole text so that
// typing replaces it.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate)
        if (CWnd* control = m_pDlgWnd->GetDlgItem(m_idLastControl)) {
            control->SetFocus();
            if (m_bEditLastControl)
                if (auto* edit = dynamic_cast<CEdit*>(control))
                    edit->SetSel(0, -1);
        }
    throw CUserException{};
}

namespace {

// The framework's own refusal texts.
[[noreturn]] void refuse(CDataExchange* dx, const std::string& text) {
    // The message has to come first, because Fail throws and nothing after it would run.
    AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
    dx->Fail();
}

std::string between(const char* what, const std::string& low, const std::string& high) {
    return std::string("Please enter ") + what + " between " + low + " and " + high + ".";
}

std::string formatReal(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

// A number as typed: blanks around it are allowed, anything else after it is not.
template <class T> bool parse(const std::string& text, T& value, bool real, bool isUnsigned) {
    const char* begin = text.c_str();
    while (*begin == ' ' || *begin == '\t')
        ++begin;
    char* end = nullptr;
    // The conversions set errno on overflow but do not clear it, so an old ERANGE would refuse a
    // good number.
    errno = 0;
    if (real) {
        value = T(std::strtod(begin, &end));
    } else {
        // Tested on the first character after the blanks, so an unsigned field refuses "-0" as
        // well.
        if (isUnsigned && *begin == '-')
            return false;
        const long long whole = std::strtoll(begin, &end, 10);
        // The number is read in the widest type and then compared with the limits of T, so
        // 3000000000 is refused for a 32-bit int but accepted for a UINT. Where T is as wide as
        // long long, the ERANGE test below catches the overflow instead.
        if (whole < (long long)std::numeric_limits<T>::min() ||
            whole > (long long)std::numeric_limits<T>::max())
            return false;
        value = T(whole);
    }
    // An unmoved end pointer means that no digits were found, as in an empty field or "abc".
    if (end == begin || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // "12 " passes because the blanks were skipped, while "12x" stops at the x and is refused.
    return *end == '\0';
}

// Shared by the numeric DDX_Text overloads. The real flag picks both the formatting and the
// parser, digits matters only for reals, and message is what the user sees when the text is no
// valid number.
template <class T>
void exchangeNumber(CDataExchange* dx, int id, T& value, bool real, bool isUnsigned, const char* message,
                    int digits) {
    CWnd* control = dx->PrepareEditCtrl(id);
    if (!control)
        return;
    if (!dx->m_bSaveAndValidate) {
        control->SetWindowText(real ? formatReal(double(value), digits).c_str()
                                    : std::to_string(value).c_str());
        return;
    }
    // Parsed into a local so that a refused text leaves the caller's variable as it was; refuse
    // does not return.
    T parsed{};
    if (!parse(control->GetWindowTextString(), parsed, real, isUnsigned))
        refuse(dx, message);
    value = parsed;
}

} // namespace

void DDX_Text(CDataExchange* dx, int id, std::string& value) {
    CWnd* control = dx->PrepareEditCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        control->GetWindowText(value);
    else
        control->SetWindowText(value.c_str());
}

namespace {
// The exchange of a CString member through its text.
// The text may be a password: the working copy goes into the member or is wiped.
template <class Exchange> void viaText(CDataExchange* dx, CString& value, Exchange exchange) {
    // Starts from the member's own text, so when the control is missing and the exchange does
    // nothing, saving puts the same text back.
    std::string text = value.str();
    exchange(text);
    if (dx->m_bSaveAndValidate)
        value = CString(std::move(text));
    else
        corvane::WipeText(text);
}
} // namespace

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    // The lambda passes a std::string, which selects the other overload and not this one again.
    viaText(dx, value, [&](std::string& text) { DDX_Text(dx, id, text); });
}
void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    viaText(dx, value, [&](std::string& text) { DDX_CBString(dx, id, text); });
}
void DDX_LBString(CDataExchange* dx, int id, CString& value) {
    viaText(dx, value, [&](std::string& text) { DDX_LBString(dx, id, text); });
}
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
    DDV_MaxChars(dx, value.str(), maxChars);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    exchangeNumber(dx, id, value, false, false, "Please enter an integer.", 0);
}
void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    exchangeNumber(dx, id, value, false, true, "Please enter a positive integer.", 0);
}
void DDX_Text(CDataExchange* dx, int id, long& value) {
    exchangeNumber(dx, id, value, false, false, "Please enter an integer.", 0);
}
// FLT_DIG and DBL_DIG are the decimal digits that survive a trip through the type, so a number
// typed with no more digits than that is shown again with the same value.
void DDX_Text(CDataExchange* dx, int id, float& value) {
    exchangeNumber(dx, id, value, true, false, "Please enter a number.", FLT_DIG);
}
void DDX_Text(CDataExchange* dx, int id, double& value) {
    exchangeNumber(dx, id, value, true, false, "Please enter a number.", DBL_DIG);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
    CWnd* control = dx->PrepareCtrl(id);
    if (!control)
        return;
    if (dx->m_bSaveAndValidate)
        value = dx->m_pDlgWnd->IsDlgButtonChecked(id);
    else
        dx->m_pDlgWnd->CheckDlgButton(id, UINT(value));
}

// The value is a position in the button list of the group that the control belongs to. The id only
// serves to find that group; without one the value stays untouched.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
    CWnd* control = dx->PrepareCtrl(id);
    auto* first = control ? qobject_cast<QAbstractButton*>(control->GetSafeWidget()) : nullptr;
    QButtonGroup* group = first ? first->group() : nullptr;
    if (!group)
        return;
    const QList<QAbstractButton*> buttons = group->buttons();
    if (dx->m_bSaveAndValidate) {
        // Stays -1 when no button of the group is checked.
        value = -1;
        for (int index = 0; index < buttons.size(); ++index)
            if (buttons[index]->isChecked())
                value = index;
        return;
    }
    // A value of -1 matches no index, so each button is then set to 0.
    for (int index = 0; index < buttons.size(); ++index)
        dx->m_pDlgWnd->CheckDlgButton(widgetId(buttons[index]), index == value ? 1 : 0);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& value) {
    auto* combo = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
    if (!combo)
        return;
    if (dx->m_bSaveAndValidate)
        value = combo->GetCurSel();
    else
        combo->SetCurSel(value);
}

void DDX_CBString(CDataExchange* dx, int id, std::string& value) {
    auto* combo = dynamic_cast<CComboBox*>(dx->PrepareCtrl(id));
    if (!combo)
        return;
    if (dx->m_bSaveAndValidate) {
        combo->GetWindowText(value);
        return;
    }
    // A text that selects no entry is written as the control's window text instead.
    if (combo->SelectString(-1, value.c_str()) == CB_ERR)
        combo->SetWindowText(value.c_str());
}

void DDX_LBIndex(CDataExchange* dx, int id, int& value) {
    auto* list = dynamic_cast<CListBox*>(dx->PrepareCtrl(id));
    if (!list)
        return;
    if (dx->m_bSaveAndValidate)
        value = list->GetCurSel();
    else
        list->SetCurSel(value);
}

void DDX_LBString(CDataExchange* dx, int id, std::string& value) {
    auto* list = dynamic_cast<CListBox*>(dx->PrepareCtrl(id));
    if (!list)
        return;
    if (dx->m_bSaveAndValidate) {
        const int selected = list->GetCurSel();
        // Cleared first, so that a list without a selection yields an empty string and not the old
        // value.
        value.clear();
        if (selected != LB_ERR)
            list->GetText(selected, value);
        return;
    }
    list->SetCurSel(list->FindStringExact(-1, value.c_str()));
}

void DDX_Slider(CDataExchange* dx, int id, int& value) {
    auto* slider = dynamic_cast<CSliderCtrl*>(dx->PrepareCtrl(id));
    if (!slider)
        return;
    if (dx->m_bSaveAndValidate)
        value = slider->GetPos();
    else
        slider->SetPos(value);
}

// Binds the member to the dialog's widget on the first exchange. Later exchanges find it bound and
// return early, which also leaves the last recorded control unchanged.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (control.GetSafeWidget())
        return;
    if (CWnd* item = dx->PrepareCtrl(id))
        control.Attach(item->GetSafeWidget());
}

// While loading, it limits what can be typed into the last prepared edit control; while saving, it
// checks the length. A text of exactly maxChars passes.
void DDV_MaxChars(CDataExchange* dx, const std::string& value, int maxChars) {
    if (!dx->m_bSaveAndValidate) {
        if (auto* edit = dynamic_cast<CEdit*>(dx->m_pDlgWnd->GetDlgItem(dx->m_idLastControl)))
            edit->LimitText(maxChars);
        return;
    }
    if (int(value.size()) > maxChars)
        refuse(dx, "Please enter no more than " + std::to_string(maxChars) + " characters.");
}

namespace {
// Both limits are allowed values: with 1 and 10, 10 passes and 11 is refused. Nothing is checked
// while loading, so an out-of-range variable can still be shown.
template <class T> void checkRange(CDataExchange* dx, T value, T minimum, T maximum) {
    if (dx->m_bSaveAndValidate && (value < minimum || value > maximum))
        refuse(dx, between("an integer", std::to_string(minimum), std::to_string(maximum)));
}
template <class T> void checkRealRange(CDataExchange* dx, T value, T minimum, T maximum, int digits) {
    if (dx->m_bSaveAndValidate && (value < minimum || value > maximum))
        refuse(dx, between("a number", formatReal(minimum, digits), formatReal(maximum, digits)));
}
} // namespace

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum) {
    checkRange(dx, value, minimum, maximum);
}
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minimum, UINT maximum) {
    checkRange(dx, value, minimum, maximum);
}
void DDV_MinMaxLong(CDataExchange* dx, long value, long minimum, long maximum) {
    checkRange(dx, value, minimum, maximum);
}
void DDV_MinMaxFloat(CDataExchange* dx, float value, float minimum, float maximum) {
    checkRealRange(dx, value, minimum, maximum, FLT_DIG);
}
void DDV_MinMaxDouble(CDataExchange* dx, double value, double minimum, double maximum) {
    checkRealRange(dx, value, minimum, maximum, DBL_DIG);
}
