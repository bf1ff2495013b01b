// Margins, Rotate and Path Parameters: the bitmap stage's dialogs besides Image Size and New bitmap.
#include "bitmap_stage/bitmap_dialogs.h"

#include "bitmap_stage/mono_dib_drawing.h"
#include "corvane/bitmap/image_commands.h"
#include "corvane/ui/data_exchange.h"
#include "corvane/ui/dc.h"
#include "frame/editor_environment.h"
#include "frame/resource_ids.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Runs three modal dialogs that gather image margins, a turn or flip, and path-fitting factors
// into their member variables. The first two read the session's current image and show the result
// in a white preview frame, which hands its painting back to the dialog through a callback. In the
// margins dialog, edits and arrow keys both end in the change handler, which clamps the value and
// moves a red rectangle over the preview. That rectangle is drawn by inversion, so the code must
// remember exactly where it last drew it. Dialog members have to be ready before the base class's
// initialisation, because that step copies them into the controls.
constexpr UINT_PTR kPreviewTimer = 1;
constexpr float kDefaultFitFactor = 0.3f;

// The OK button has its own id instead of IDOK, so it works only through the command mapping made
// in the constructor. The Custom control is the placeholder that m_frame subclasses.
const DialogTemplate kMarginsTemplate{
    IDD_MARGINS,
    "Margins",
    236,
    130,
    {{-1, ControlKind::Static, "Top:", 7, 9, 28, 8},
     {IDC_MARGIN_TOP, ControlKind::Edit, "", 36, 7, 36, 12, WS_TABSTOP},
     {-1, ControlKind::Static, "Left:", 7, 27, 28, 8},
     {IDC_MARGIN_LEFT, ControlKind::Edit, "", 36, 25, 36, 12, WS_TABSTOP},
     {-1, ControlKind::Static, "Right:", 7, 45, 28, 8},
     {IDC_MARGIN_RIGHT, ControlKind::Edit, "", 36, 43, 36, 12, WS_TABSTOP},
     {-1, ControlKind::Static, "Bottom:", 7, 63, 28, 8},
     {IDC_MARGIN_BOTTOM, ControlKind::Edit, "", 36, 61, 36, 12, WS_TABSTOP},
     {IDC_PREVIEW_FRAME, ControlKind::Custom, "", 82, 7, 147, 94},
     {IDC_MARGINS_OK, ControlKind::DefPushButton, "OK", 60, 109, 50, 14, WS_TABSTOP},
     {IDCANCEL, ControlKind::PushButton, "Cancel", 126, 109, 50, 14, WS_TABSTOP}}};

const DialogTemplate kRotateTemplate{
    IDD_ROTATE,
    "Rotate",
    226,
    130,
    {{IDC_ROTATE_0, ControlKind::PushButton, "0'", 7, 7, 40, 14, WS_TABSTOP},
     {IDC_ROTATE_90, ControlKind::PushButton, "90'", 7, 24, 40, 14, WS_TABSTOP},
     {IDC_ROTATE_180, ControlKind::PushButton, "180'", 7, 41, 40, 14, WS_TABSTOP},
     {IDC_ROTATE_270, ControlKind::PushButton, "270'", 7, 58, 40, 14, WS_TABSTOP},
     {IDC_FLIP_HORIZONTAL, ControlKind::PushButton, "flip H", 7, 75, 40, 14, WS_TABSTOP},
     {IDC_FLIP_VERTICAL, ControlKind::PushButton, "flip V", 7, 92, 40, 14, WS_TABSTOP},
     {IDC_PREVIEW_FRAME, ControlKind::Custom, "", 55, 7, 164, 99},
     {IDOK, ControlKind::DefPushButton, "OK", 55, 109, 50, 14, WS_TABSTOP},
     {IDCANCEL, ControlKind::PushButton, "Cancel", 113, 109, 50, 14, WS_TABSTOP}}};

const DialogTemplate kPathParamTemplate{
    IDD_PATH_PARAMETERS,
    "Path Parameters",
    176,
    86,
    {{-1, ControlKind::GroupBox, "Straight Factor", 7, 7, 78, 50},
     {-1, ControlKind::Static, "Factor", 13, 22, 24, 8},
     {IDC_STRAIGHT_FACTOR, ControlKind::Edit, "", 40, 20, 38, 12, WS_TABSTOP},
     {IDC_STRAIGHT_IGNORE, ControlKind::CheckBox, "Ignore", 13, 39, 60, 10, WS_TABSTOP},
     {-1, ControlKind::GroupBox, "Fit Factor", 91, 7, 78, 50},
     {-1, ControlKind::Static, "Factor", 97, 22, 24, 8},
     {IDC_FIT_FACTOR, ControlKind::Edit, "", 124, 20, 38, 12, WS_TABSTOP},
     {IDC_FIT_DEFAULT, ControlKind::CheckBox, "Default", 97, 39, 60, 10, WS_TABSTOP},
     {IDOK, ControlKind::DefPushButton, "OK", 32, 65, 50, 14, WS_TABSTOP},
     {IDCANCEL, ControlKind::PushButton, "Cancel", 94, 65, 50, 14, WS_TABSTOP}}};

// Null when there is no editor environment or the session has no image; the preview painters test
// for this before drawing.
CMonoDib* CurrentImage() {
    return GetEditorEnvironment() ? GetEditorEnvironment()->Session().currentImage : nullptr;
}

} // namespace

// The whole area is whitened first, so a painter that returns early, for example without an image,
// leaves a clean white frame and no remains of the previous picture.
void CPreviewFrame::OnPaint() {
    CPaintDC dc(this);
    RECT area;
    GetClientRect(&area);
    dc.FillSolidRect(&area, RGB(255, 255, 255));
    if (paint)
        paint(dc);
}

// Margins.

CMarginsDlg::CMarginsDlg() : CDialog(kMarginsTemplate) {
    // The id is captured by value because the array returned by Sides() lives only as long as this
    // loop, while the handler runs much later.
    for (const Side& side : Sides())
        MapControl(UINT(side.id), EN_CHANGE, [this, id = side.id] { OnMarginChange(id); });
    MapCommand(IDC_MARGINS_OK, &CMarginsDlg::OnOkButton);
    m_frame.paint = [this](CDC& dc) { PaintPreview(dc); };
}

// Ties each edit field to its member and to the direction that sets its limits, so exchange,
// clamping and the focus test share one table. The pointers lead into this dialog and are valid
// only while it exists.
std::array<CMarginsDlg::Side, 4> CMarginsDlg::Sides() {
    return {{{IDC_MARGIN_TOP, &m_nTop, true},
             {IDC_MARGIN_BOTTOM, &m_nBottom, true},
             {IDC_MARGIN_LEFT, &m_nLeft, false},
             {IDC_MARGIN_RIGHT, &m_nRight, false}}};
}

// Vertical margins are limited by the image height and horizontal ones by its width. A margin can
// therefore add at most one whole image size on its side, and its lower limit is zero or negative.
void CMarginsDlg::DoDataExchange(CDataExchange* dx) {
    for (const Side& side : Sides()) {
        DDX_Text(dx, side.id, *side.value);
        DDV_MinMaxInt(dx, *side.value, side.vertical ? m_minHeightMargin : m_minWidthMargin,
                      side.vertical ? m_imageHeight : m_imageWidth);
    }
}

// Limits and sizes are set before the base call, which fills the fields through DoDataExchange.
// m_ready stays FALSE during that call so that the change notifications from filling the fields
// are ignored.
BOOL CMarginsDlg::OnInitDialog() {
    SetTimer(kPreviewTimer, 100);
    m_imageRect = m_marginRect = {};
    m_previewScale = 0;
    m_suppress = m_drawn = m_ready = FALSE;
    const CMonoDib* image = CurrentImage();
    m_imageHeight = SHORT(image ? image->GetHeight() : 0);
    m_imageWidth = SHORT(image ? image->GetWidth() : 0);
    // Cutting may take each side down to half of what lies above 50 pixels, so the image keeps 50.
    m_minHeightMargin = SHORT(m_imageHeight > 50 ? (50 - m_imageHeight) / 2 : 0);
    // For a width of 200 the limit is (50 - 200) / 2 = -75, and cutting 75 from both sides leaves
    // 50. An image of 50 pixels or fewer gets 0 and cannot be cut at all.
    m_minWidthMargin = SHORT(m_imageWidth > 50 ? (50 - m_imageWidth) / 2 : 0);
    CDialog::OnInitDialog();
    m_ready = TRUE;
    m_frame.SubclassDlgItem(IDC_PREVIEW_FRAME, this);
    return TRUE;
}

void CMarginsDlg::OnTimer(UINT_PTR id) {
    if (id != kPreviewTimer)
        return;
    // The timer is used once: it forces one repaint shortly after the dialog opens, and that paint
    // sets the preview scale.
    KillTimer(kPreviewTimer);
    m_frame.Invalidate();
    m_frame.UpdateWindow();
}

// The image centred in the frame at a third of the scale that fits it, so that margins have room around it.
void CMarginsDlg::PaintPreview(CDC& dc) {
    const CMonoDib* image = CurrentImage();
    if (!image || !image->IsValid() || m_imageWidth <= 0 || m_imageHeight <= 0)
        return;
    RECT frame;
    m_frame.GetClientRect(&frame);
    const float frameWidth = float(frame.right), frameHeight = float(frame.bottom);
    // The tighter direction decides the scale. A 400 by 100 image in a 300 by 150 frame has ratio
    // 4 against 2, so the width decides: 300 / 400 = 0.75, a third of which is 0.25. The image is
    // drawn 100 by 25 at left 100, top 62.
    const bool frameWider = frameWidth / frameHeight > float(m_imageWidth) / float(m_imageHeight);
    const float fit = frameWider ? frameHeight / float(m_imageHeight) : frameWidth / float(m_imageWidth);
    m_previewScale = fit / 3;
    const int width = int(float(m_imageWidth) * m_previewScale);
    const int height = int(float(m_imageHeight) * m_previewScale);
    const int left = (frame.right - width) / 2, top = (frame.bottom - height) / 2;
    m_imageRect = {left, top, left + width, top + height};
    StretchDraw(*image, &dc, left, top, width, height);
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    dc.SelectObject(&blue);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&m_imageRect);
    // The repaint wiped the margin rectangle: show it again where it was.
    if (m_drawn)
        DrawMarginRectangle(dc, m_marginRect);
}

// Positive margins push the rectangle outside the image and negative ones pull it inside. At scale
// 0.25, margins of 40 left and 20 right move the left edge out by 10 and widen the rectangle by
// 15. It relies on the image rectangle and scale left by the last PaintPreview.
RECT CMarginsDlg::MarginRectangle() const {
    const auto scaled = [this](int margin) { return int(std::lround(float(margin) * m_previewScale)); };
    const int width = m_imageRect.right - m_imageRect.left + scaled(m_nLeft + m_nRight);
    const int height = m_imageRect.bottom - m_imageRect.top + scaled(m_nTop + m_nBottom);
    const int left = m_imageRect.left - scaled(m_nLeft), top = m_imageRect.top - scaled(m_nTop);
    return {left, top, left + width, top + height};
}

void CMarginsDlg::DrawMarginRectangle(CDC& dc, const RECT& rect) {
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    dc.SelectObject(&red);
    dc.SelectStockObject(NULL_BRUSH);
    // With this mode, drawing the same rectangle a second time restores the pixels beneath it.
    // Showing and erasing are thus the same call, and the old mode is put back for later drawing.
    const int mode = dc.SetROP2(R2_NOTXORPEN);
    dc.Rectangle(&rect);
    dc.SetROP2(mode);
}

void CMarginsDlg::RedrawMarginRectangle() {
    // A zero scale means the preview has not been painted yet, so there is no image rectangle to
    // measure from.
    if (!m_frame.GetSafeWidget() || m_previewScale == 0)
        return;
    CClientDC dc(&m_frame);
    if (m_drawn)
        DrawMarginRectangle(dc, m_marginRect);
    // The old rectangle must be erased before this assignment, since its exact position is needed
    // to cancel it. m_drawn then tells both the next change and the next repaint that a rectangle
    // is on show.
    m_marginRect = MarginRectangle();
    DrawMarginRectangle(dc, m_marginRect);
    m_drawn = TRUE;
}

void CMarginsDlg::OnMarginChange(int id) {
    if (!m_ready)
        return;
    if (!m_suppress) {
        UpdateData(TRUE);
        for (const Side& side : Sides()) {
            if (side.id != id)
                continue;
            const int low = side.vertical ? m_minHeightMargin : m_minWidthMargin;
            const int high = side.vertical ? m_imageHeight : m_imageWidth;
            // The field is rewritten only when clamping changed the value; rewriting it every time
            // would disturb the user's typing and raise needless change notifications.
            if (const int kept = std::clamp(*side.value, low, high); kept != *side.value) {
                *side.value = kept;
                SetDlgItemInt(id, UINT(kept));
            }
        }
        RedrawMarginRectangle();
    }
    // The suppression lasts for one change only, so the next one is read and clamped as usual.
    m_suppress = FALSE;
}

// Acts only while one of the four margin fields has the focus, but the arrow key, not the focused
// field, picks the margins to change. Each press moves a twentieth of the image size from one side
// to the opposite one, which shifts the image without changing the total size.
void CMarginsDlg::StepByKey(UINT key) {
    const int id = CWnd::GetFocus() ? CWnd::GetFocus()->GetDlgCtrlID() : 0;
    const auto isMargin = [this, id] {
        for (const Side& side : Sides())
            if (side.id == id)
                return true;
        return false;
    };
    if (!isMargin())
        return;
    const int vertical = m_imageHeight / 20, horizontal = m_imageWidth / 20;
    // The margin that grows and the one across from it that shrinks.
    struct Step {
        UINT key;
        int grows, shrinks;
        int* grown;
        int* shrunk;
        int step;
    };
    const Step steps[] = {{VK_LEFT, IDC_MARGIN_LEFT, IDC_MARGIN_RIGHT, &m_nLeft, &m_nRight, horizontal},
                          {VK_UP, IDC_MARGIN_TOP, IDC_MARGIN_BOTTOM, &m_nTop, &m_nBottom, vertical},
                          {VK_RIGHT, IDC_MARGIN_RIGHT, IDC_MARGIN_LEFT, &m_nRight, &m_nLeft, horizontal},
                          {VK_DOWN, IDC_MARGIN_BOTTOM, IDC_MARGIN_TOP, &m_nBottom, &m_nTop, vertical}};
    for (const Step& step : steps) {
        if (step.key != key)
            continue;
        // Both results are computed before either field is written, because writing a field
        // triggers OnMarginChange, which reads the members anew. For a width of 400 and both
        // margins 0, the left arrow asks for 20 on the left and -20 on the right.
        const int grown = *step.grown + step.step, shrunk = *step.shrunk - step.step;
        SetDlgItemInt(step.grows, UINT(grown));
        SetDlgItemInt(step.shrinks, UINT(shrunk));
    }
}

BOOL CMarginsDlg::PreTranslateMessage(MSG* msg) {
    // Keys are seen here before the edit field handles them, so the flag for a minus sign is
    // already set when the field reports its change. The message still goes on to the base class.
    if (msg->message == WM_KEYDOWN) {
        StepByKey(UINT(msg->wParam));
        // A minus sign typed on the keypad starts a negative number: its first change is not clamped.
        if (msg->wParam == VK_SUBTRACT)
            m_suppress = TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CMarginsDlg::OnOkButton() {
    OnOK();
}

// Rotate.

CRotateDlg::CRotateDlg() : CDialog(kRotateTemplate) {
    // The position in this array becomes m_nOperation and is later cast to corvane::StraightTurn,
    // so the order must match that enumeration.
    const int ids[] = {IDC_ROTATE_0,   IDC_ROTATE_90,       IDC_ROTATE_180,
                       IDC_ROTATE_270, IDC_FLIP_HORIZONTAL, IDC_FLIP_VERTICAL};
    for (int operation = 0; operation < 6; ++operation)
        MapControl(UINT(ids[operation]), 0, [this, operation] { Choose(operation); });
    m_frame.paint = [this](CDC& dc) { PaintPreview(dc); };
}

BOOL CRotateDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_frame.SubclassDlgItem(IDC_PREVIEW_FRAME, this);
    // Points at the session's own image, not a copy, unless a reduced one replaces it below.
    // Without a valid image the dialog still opens and records a choice, but the preview stays
    // white.
    m_preview = CurrentImage();
    if (!m_preview || !m_preview->IsValid())
        return TRUE;
    RECT frame;
    m_frame.GetClientRect(&frame);
    const int width = m_preview->GetWidth(), height = m_preview->GetHeight();
    if ((width > frame.right || height > frame.bottom) && frame.right > 0 && frame.bottom > 0) {
        // A 300 by 600 image in a 250 by 150 frame gives the factor 600 / 150 = 4 and a copy of 75
        // by 150. The lower bound of 1 keeps very thin images from shrinking to nothing: a width
        // of 2 would otherwise become 0.
        const float factor = height > width || height > frame.bottom ? float(height) / float(frame.bottom)
                                                                     : float(width) / float(frame.right);
        m_reduced = CMonoDib::Blank(*m_preview, std::max(1, int(float(width) / factor)),
                                    std::max(1, int(float(height) / factor)));
        m_reduced->ScaleFromXY(factor, factor, *m_preview);
        m_preview = &*m_reduced;
    }
    // Tinted so that the image's extent shows against the frame; the caller whitens the real image again.
    m_preview->HighlightBackground();
    return TRUE;
}

void CRotateDlg::Choose(int operation) {
    m_nOperation = operation;
    m_frame.Invalidate();
}

void CRotateDlg::PaintPreview(CDC& dc) {
    if (!m_preview || !m_preview->IsValid())
        return;
    // Each paint turns the unturned preview afresh, so choices replace one another and do not add
    // up: 90' followed by flip H shows only the flip. The place is computed from the turned copy
    // because a turn can swap width and height.
    const CMonoDib shown = corvane::TurnStraight(*m_preview, corvane::StraightTurn(m_nOperation));
    RECT frame;
    m_frame.GetClientRect(&frame);
    const RECT place = FitInto(frame, shown.GetWidth(), shown.GetHeight());
    StretchDraw(shown, &dc, place.left, place.top, place.right - place.left, place.bottom - place.top);
}

// Path Parameters.

CPathParamDlg::CPathParamDlg() : CDialog(kPathParamTemplate) {
    MapCommand(IDC_STRAIGHT_IGNORE, &CPathParamDlg::OnIgnore);
    MapCommand(IDC_FIT_DEFAULT, &CPathParamDlg::OnDefault);
}

// Each range check directly follows the exchange of its own field, since a failed check refers to
// the control exchanged last.
void CPathParamDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Check(dx, IDC_STRAIGHT_IGNORE, m_bIgnore);
    DDX_Text(dx, IDC_STRAIGHT_FACTOR, m_nStraightFactor);
    DDV_MinMaxInt(dx, m_nStraightFactor, 1, 10000);
    DDX_Text(dx, IDC_FIT_FACTOR, m_fFitFactor);
    DDV_MinMaxFloat(dx, m_fFitFactor, 0.1f, 100.0f);
    DDX_Check(dx, IDC_FIT_DEFAULT, m_bDefault);
}

BOOL CPathParamDlg::OnInitDialog() {
    // The default replaces any factor the caller passed in, and does so before the base call
    // copies the members into the fields.
    if (m_bDefault)
        m_fFitFactor = kDefaultFitFactor;
    CDialog::OnInitDialog();
    if (m_bDefault) {
        CheckDlgButton(IDC_FIT_DEFAULT, TRUE);
        ShowDefaultFitFactor();
    }
    CheckDlgButton(IDC_STRAIGHT_IGNORE, m_bIgnore);
    return TRUE;
}

// Writes the default as "0.3" and locks the field, so that the exchange on OK reads the default
// back from the text. The field must be enabled again when the default is switched off.
void CPathParamDlg::ShowDefaultFitFactor() {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", double(kDefaultFitFactor));
    SetDlgItemText(IDC_FIT_FACTOR, text);
    if (CWnd* fit = GetDlgItem(IDC_FIT_FACTOR))
        fit->EnableWindow(FALSE);
}

// The member is the state that counts; the box is set from it so that the two agree after each
// click.
void CPathParamDlg::OnIgnore() {
    m_bIgnore = !m_bIgnore;
    CheckDlgButton(IDC_STRAIGHT_IGNORE, m_bIgnore);
}

// Switching the default off only unlocks the field, leaving 0.3 there as a starting point.
// Switching it on overwrites whatever factor was typed.
void CPathParamDlg::OnDefault() {
    if (m_bDefault) {
        m_bDefault = FALSE;
        CheckDlgButton(IDC_FIT_DEFAULT, FALSE);
        if (CWnd* fit = GetDlgItem(IDC_FIT_FACTOR))
            fit->EnableWindow(TRUE);
        return;
    }
    m_bDefault = TRUE;
    CheckDlgButton(IDC_FIT_DEFAULT, TRUE);
    ShowDefaultFitFactor();
}
