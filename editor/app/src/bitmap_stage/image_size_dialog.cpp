// Image Size: the new width and height in pixels or percent, kept in proportion on request. A change
// typed into one field recomputes the others; the armed flags keep the recomputed fields from
// recomputing in their turn.
#include "bitmap_stage/bitmap_dialogs.h"
#include "corvane/bitmap/view_math.h"
#include "corvane/ui/controls.h"
#include "corvane/ui/data_exchange.h"
#include "corvane/ui/message_box.h"
#include "frame/editor_environment.h"
#include "frame/resource_ids.h"

namespace {

// Smallest side in pixels that OnOK accepts. The range checks in DoDataExchange start at 0
// instead, because OnChange validates during typing and a half-typed 4 on the way to 400 has to
// pass.
constexpr UINT kMinimumSide = 50;

// Labels and group boxes carry -1 because nothing addresses them later. The "File size:" text is
// replaced as soon as Reset writes the real size.
const DialogTemplate kImageSizeTemplate{
    IDD_IMAGE_SIZE,
    "Image Size",
    186,
    118,
    {{-1, ControlKind::GroupBox, "Pixels", 7, 7, 82, 50},
     {-1, ControlKind::Static, "Width:", 12, 20, 30, 8},
     {IDC_SIZE_WIDTH, ControlKind::Edit, "", 44, 18, 40, 12, WS_TABSTOP},
     {-1, ControlKind::Static, "Height:", 12, 38, 30, 8},
     {IDC_SIZE_HEIGHT, ControlKind::Edit, "", 44, 36, 40, 12, WS_TABSTOP},
     {-1, ControlKind::GroupBox, "Percents", 97, 7, 82, 50},
     {-1, ControlKind::Static, "Width:", 102, 20, 30, 8},
     {IDC_SIZE_WIDTH_PERCENT, ControlKind::Edit, "", 134, 18, 40, 12, WS_TABSTOP},
     {-1, ControlKind::Static, "Height:", 102, 38, 30, 8},
     {IDC_SIZE_HEIGHT_PERCENT, ControlKind::Edit, "", 134, 36, 40, 12, WS_TABSTOP},
     {IDC_SIZE_PROPORTION, ControlKind::CheckBox, "Proportion", 12, 64, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP},
     {IDC_SIZE_ICON, ControlKind::Icon, "", 80, 60, 20, 20},
     {IDC_SIZE_FILE_SIZE, ControlKind::Static, "File size:", 102, 64, 77, 8},
     {IDOK, ControlKind::DefPushButton, "OK", 38, 94, 50, 14, WS_TABSTOP},
     {IDCANCEL, ControlKind::PushButton, "Cancel", 98, 94, 50, 14, WS_TABSTOP}}};

// Indexed by Field, so the order has to follow the enumerators from kWidth to kHeightPercent.
constexpr int kFieldIds[] = {IDC_SIZE_WIDTH, IDC_SIZE_HEIGHT, IDC_SIZE_WIDTH_PERCENT,
                             IDC_SIZE_HEIGHT_PERCENT};

// Without an editor environment or a current image, callers get a default-constructed image that
// lives for the whole run, so they can use the reference without a null test.
const CMonoDib& CurrentImage() {
    static const CMonoDib none;
    const CMonoDib* image = GetEditorEnvironment() ? GetEditorEnvironment()->Session().currentImage : nullptr;
    return image ? *image : none;
}

} // namespace

CImageSizeDlg::CImageSizeDlg() : CDialog(kImageSizeTemplate) {
    for (int field = kWidth; field <= kHeightPercent; ++field) {
        // `field` is captured by value, so each handler keeps its own index after the loop has
        // moved on.
        MapControl(UINT(kFieldIds[field]), EN_CHANGE, [this, field] { OnChange(Field(field)); });
        MapControl(UINT(kFieldIds[field]), EN_SETFOCUS, [this, field] { OnFocus(Field(field)); });
    }
    MapCommand(IDC_SIZE_PROPORTION, &CImageSizeDlg::OnProportion);
}

void CImageSizeDlg::DoDataExchange(CDataExchange* dx) {
    DDX_Check(dx, IDC_SIZE_PROPORTION, m_bProportion);
    DDX_Text(dx, IDC_SIZE_HEIGHT, m_nHeight);
    DDV_MinMaxUInt(dx, m_nHeight, 0, 9000);
    DDX_Text(dx, IDC_SIZE_HEIGHT_PERCENT, m_nHeightPercent);
    DDV_MinMaxUInt(dx, m_nHeightPercent, 0, 9000);
    DDX_Text(dx, IDC_SIZE_WIDTH, m_nWidth);
    DDV_MinMaxUInt(dx, m_nWidth, 0, 9000);
    DDX_Text(dx, IDC_SIZE_WIDTH_PERCENT, m_nWidthPercent);
    DDV_MinMaxUInt(dx, m_nWidthPercent, 0, 9000);
}

BOOL CImageSizeDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Set before Reset, which copies the flag to the check box and picks the icon from it.
    m_bProportion = TRUE;
    Reset();
    return TRUE;
}

// The image's own size at 100 %, with every field armed and the next change ignored until a key comes.
void CImageSizeDlg::Reset() {
    m_armed.fill(TRUE);
    // Besides marking a minus key, this flag makes OnChange return at once, so the writes below
    // trigger no recomputing. PreTranslateMessage clears it at the next key that is not a minus.
    m_minusKey = TRUE;
    const CMonoDib& image = CurrentImage();
    m_nWidth = UINT(image.GetWidth());
    m_nHeight = UINT(image.GetHeight());
    m_nWidthPercent = m_nHeightPercent = 100;
    SetDlgItemInt(IDC_SIZE_WIDTH, m_nWidth);
    SetDlgItemInt(IDC_SIZE_HEIGHT, m_nHeight);
    SetDlgItemInt(IDC_SIZE_WIDTH_PERCENT, m_nWidthPercent);
    SetDlgItemInt(IDC_SIZE_HEIGHT_PERCENT, m_nHeightPercent);
    SetDlgItemText(IDC_SIZE_FILE_SIZE, corvane::FileSizeText(image.GetFileSize()).c_str());
    CheckDlgButton(IDC_SIZE_PROPORTION, m_bProportion);
    ShowIcon();
}

void CImageSizeDlg::ShowIcon() {
    if (auto* icon = static_cast<CStatic*>(GetDlgItem(IDC_SIZE_ICON)))
        icon->SetIcon(AfxLoadIcon(m_bProportion ? IDI_PROPORTION_KEPT : IDI_PROPORTION_FREE));
}

void CImageSizeDlg::ShowFileSize(int width, int height) {
    SetDlgItemText(IDC_SIZE_FILE_SIZE,
                   corvane::FileSizeText(CurrentImage().GetFileSizeFor(width, height)).c_str());
}

// Switching the proportion discards what was typed: Reset brings back the image's own size, so
// both sides start again from the same 100 %.
void CImageSizeDlg::OnProportion() {
    m_bProportion = !m_bProportion;
    CheckDlgButton(IDC_SIZE_PROPORTION, m_bProportion);
    Reset();
}

BOOL CImageSizeDlg::PreTranslateMessage(MSG* msg) {
    // Runs before the edit control receives the key, so the flag is already right when the
    // resulting change reaches OnChange. A change made with a minus key is thus left alone and
    // never parsed as an unsigned number.
    if (msg->message == WM_KEYDOWN)
        m_minusKey = msg->wParam == VK_OEM_MINUS || msg->wParam == VK_SUBTRACT;
    return CDialog::PreTranslateMessage(msg);
}

// An edit in one field disarms the others, so a field has to be armed again when the user enters
// it, or its typing would be ignored.
void CImageSizeDlg::OnFocus(Field field) {
    m_armed[field] = TRUE;
}

void CImageSizeDlg::OnChange(Field field) {
    if (m_minusKey)
        return;
    // The writes further down raise OnChange for the other fields; disarmed, those nested calls
    // stop at the next test. Each nested call also disarms this field, which is why it is armed
    // again at the end.
    for (int other = kWidth; other <= kHeightPercent; ++other)
        if (other != field)
            m_armed[other] = FALSE;
    if (!m_armed[field])
        return;
    // A width percent over 9000 leaves before UpdateData, so no range message appears and the
    // members keep their previous values.
    if (field == kWidthPercent && GetDlgItemInt(IDC_SIZE_WIDTH_PERCENT, nullptr, FALSE) > 9000)
        return;
    if (!UpdateData(TRUE)) {
        // The field stays armed after a failed check, so the next keystroke can correct the entry.
        m_armed[field] = TRUE;
        return;
    }
    // Per side (width, then height): the image's size, the fields' members, shadows and edits.
    const float sizes[] = {float(CurrentImage().GetWidth()), float(CurrentImage().GetHeight())};
    UINT* pixels[] = {&m_nWidth, &m_nHeight};
    UINT* percents[] = {&m_nWidthPercent, &m_nHeightPercent};
    float* pixelShadows[] = {&m_widthShadow, &m_heightShadow};
    float* percentShadows[] = {&m_widthPercentShadow, &m_heightPercentShadow};
    const int pixelIds[] = {IDC_SIZE_WIDTH, IDC_SIZE_HEIGHT};
    const int percentIds[] = {IDC_SIZE_WIDTH_PERCENT, IDC_SIZE_HEIGHT_PERCENT};
    // The shadow keeps the exact result while the member and the edit get it cut to whole pixels:
    // 50 % of 333 is 166.5 in the shadow and 166 in the field.
    const auto setPixels = [&](int side, float percent) {
        *pixelShadows[side] = sizes[side] * percent / 100.0f;
        *pixels[side] = UINT(*pixelShadows[side]);
        SetDlgItemInt(pixelIds[side], *pixels[side]);
    };
    const auto setPercent = [&](int side, float percent) {
        *percentShadows[side] = percent;
        *percents[side] = UINT(percent);
        SetDlgItemInt(percentIds[side], *percents[side]);
    };
    // The changed side's other field follows it; with the proportion kept, the other side follows the
    // percent (as computed for a pixel field, as typed for a percent field).
    const int side = field == kWidth || field == kWidthPercent ? 0 : 1;
    const int other = 1 - side;
    const bool pixelField = field == kWidth || field == kHeight;
    if (pixelField)
        setPercent(side, float(*pixels[side]) * 100.0f / sizes[side]);
    else
        setPixels(side, float(*percents[side]));
    if (m_bProportion) {
        // The uncut percent is used for a pixel field to avoid drift. With a 400 x 200 image and
        // 250 typed as width, the percent is 62.5, the field shows 62 and the height becomes 125;
        // the shown 62 would give 124.
        setPixels(other, pixelField ? *percentShadows[side] : float(*percents[side]));
        // Takes the whole number already shown for the changed side, so both percent fields read
        // the same.
        setPercent(other, float(*percents[side]));
    }
    ShowFileSize(int(m_nWidth), int(m_nHeight));
    m_armed[field] = TRUE;
}

void CImageSizeDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    // The dialog closes only when both sides pass. Otherwise it stays open with the short sides
    // raised, and the user has to press OK again.
    if (m_nWidth >= kMinimumSide && m_nHeight >= kMinimumSide) {
        EndDialog(IDOK);
        return;
    }
    const struct {
        UINT* value;
        Field field;
        const char* message;
    } sides[] = {{&m_nWidth, kWidth, "Bitmap minimum width is 50 pixels."},
                 {&m_nHeight, kHeight, "Bitmap minimum height is 50 pixels."}};
    for (const auto& side : sides) {
        if (*side.value >= kMinimumSide)
            continue;
        // Clearing the flag and arming the field lets the write below run OnChange as if 50 had
        // been typed, so the percent and, if kept, the other side follow.
        m_minusKey = FALSE;
        m_armed[side.field] = TRUE;
        AfxMessageBox(side.message, MB_ICONINFORMATION);
        *side.value = kMinimumSide;
        SetDlgItemInt(kFieldIds[side.field], kMinimumSide);
        // Brings the members in line with the fields before the next side is tested. With a 400 x
        // 200 image in proportion, 40 x 20 first becomes 50 x 25; the height is then still short
        // and is raised too, ending at 100 x 50.
        UpdateData(TRUE);
    }
}
