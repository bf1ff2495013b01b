/*
 * Gives the platform's control classes their behaviour on top of Qt widgets. A control object gets
 * its widget either from AfxCreateControl, which the Create methods go through, or from
 * wrapperFor, which makes an object for a widget that has none. The other methods hold no widget
 * pointer of their own: they ask for the attached widget under the Qt type they need, and do
 * nothing or return a failure value when it is absent or of another type. Item data, icon handles
 * and image lists are kept on the widget or its items, so two objects for one widget see the same
 * state.
 */
#include "corvane/ui/controls.h"

#include "control_factory.h"
#include "corvane/base/text.h"
#include "corvane/base/wiped_text.h"
#include "corvane/ui/control_bars.h"
#include "corvane/ui/gdi.h"
#include "corvane/ui/stock_icons.h"
#include "icon_shape.h"
#include "qt_bridge.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTreeWidget>
#include <QValidator>
#include <map>
#include <memory>
#include <unordered_map>

using namespace corvane::ui;

namespace corvane::ui {

// The window object of a control that has none attached: made once, kept while the widget lives.
CWnd* wrapperFor(QWidget* widget) {
    // Owns the objects it hands out, keyed by the widget's address. A caller must not delete the
    // returned object, nor keep the pointer after the widget is gone.
    static std::unordered_map<QWidget*, std::unique_ptr<CWnd>> wrappers;
    if (auto found = wrappers.find(widget); found != wrappers.end())
        return found->second.get();
    std::unique_ptr<CWnd> wrapper;
    // The Qt type picks the class, so check boxes, radio buttons and push buttons all match
    // QAbstractButton and get a CButton. A widget of no listed type still gets a plain CWnd, so
    // the result is never null.
    if (qobject_cast<QAbstractButton*>(widget))
        wrapper = std::make_unique<CButton>();
    else if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget))
        wrapper = std::make_unique<CEdit>();
    else if (qobject_cast<QLabel*>(widget))
        wrapper = std::make_unique<CStatic>();
    else if (qobject_cast<QListWidget*>(widget))
        wrapper = std::make_unique<CListBox>();
    else if (qobject_cast<QComboBox*>(widget))
        wrapper = std::make_unique<CComboBox>();
    else if (qobject_cast<QTreeWidget*>(widget))
        wrapper = std::make_unique<CListCtrl>();
    else if (qobject_cast<QSlider*>(widget))
        wrapper = std::make_unique<CSliderCtrl>();
    else if (qobject_cast<QProgressBar*>(widget))
        wrapper = std::make_unique<CProgressCtrl>();
    else if (qobject_cast<QTabBar*>(widget))
        wrapper = std::make_unique<CTabCtrl>();
    else
        wrapper = std::make_unique<CWnd>();
    wrapper->Attach(widget);
    // The wrapper answers for the widget through the map, not as its attached window.
    setAttachedWindow(widget, nullptr);
    // The entry has to go with the widget: Qt may later give a new widget the same address, which
    // would then find the old object, perhaps of the wrong class.
    QObject::connect(widget, &QObject::destroyed, [widget] { wrappers.erase(widget); });
    return wrappers.emplace(widget, std::move(wrapper)).first->second.get();
}

} // namespace corvane::ui

namespace {
// The attached widget as a W, or null both when nothing is attached and when the widget is of
// another type. One null check in a caller therefore covers both cases. The window pointer itself
// must not be null.
template <class W> W* as(const CWnd* window) {
    return qobject_cast<W*>(window->GetSafeWidget());
}
} // namespace

// Makes the widget as a child of the parent's widget and attaches it to `control`. Each FALSE is
// returned before Attach, so after a failure the control is as it was. A null text counts as
// empty.
BOOL AfxCreateControl(CWnd& control, ControlKind kind, const char* text, DWORD style, const RECT& rect,
                      CWnd* parent, UINT id) {
    EnsureApplication();
    if (!parent || !parent->GetSafeWidget())
        return FALSE;
    QWidget* widget = createControl(parent->GetSafeWidget(), kind, toQt(text ? text : ""), style, int(id));
    if (!widget)
        return FALSE;
    widget->setGeometry(toQRect(rect));
    control.Attach(widget);
    // A tool bar is told of the new control so that it can place it. This comes after setGeometry,
    // so the widget already has its requested rectangle by then.
    if (auto* toolBar = dynamic_cast<CToolBar*>(parent))
        toolBar->PlaceControl(widget);
    // Qt leaves a child hidden when it is added to a parent already on screen, so WS_VISIBLE needs
    // an explicit show.
    if (style & WS_VISIBLE)
        widget->show();
    return TRUE;
}

BOOL CButton::Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The button types are values within the BS_TYPEMASK bits, not separate flags, so they are
    // compared whole after masking. A type not named below becomes an ordinary push button.
    const DWORD type = style & BS_TYPEMASK;
    const ControlKind kind = type == BS_AUTOCHECKBOX      ? ControlKind::CheckBox
                             : type == BS_AUTORADIOBUTTON ? ControlKind::RadioButton
                             : type == BS_DEFPUSHBUTTON   ? ControlKind::DefPushButton
                                                          : ControlKind::PushButton;
    return AfxCreateControl(*this, kind, caption, style, rect, parent, id);
}

int CButton::GetCheck() const {
    auto* button = as<QAbstractButton>(this);
    return button && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// Any value but BST_CHECKED clears the button. Signals are blocked so that a dialog filling in its
// controls does not get the notifications a user's click would send.
void CButton::SetCheck(int check) {
    if (auto* button = as<QAbstractButton>(this)) {
        const QSignalBlocker quiet(button);
        button->setChecked(check == BST_CHECKED);
    }
}

// Takes only the default-button state from the style, and only for push buttons; a check box or
// radio button fails the cast and is left alone.
void CButton::SetButtonStyle(UINT style, BOOL redraw) {
    auto* button = as<QPushButton>(this);
    if (!button)
        return;
    button->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
    if (redraw)
        button->update();
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return AfxCreateControl(*this, ControlKind::Edit, "", style, rect, parent, id);
}

// A negative start removes the selection, and a negative or too large end means the end of the
// text. In a single-line edit holding 5 characters, (0, -1) selects all 5 and (2, 9) selects the 3
// from position 2.
void CEdit::SetSel(int start, int end, BOOL) {
    if (auto* edit = as<QLineEdit>(this)) {
        const int length = int(edit->text().size());
        if (start < 0) {
            edit->deselect();
            return;
        }
        // Qt wants a start and a length where the caller gives two positions, hence the
        // subtraction below.
        const int stop = (end < 0 || end > length) ? length : end;
        edit->setSelection(start, stop - start);
    } else if (auto* multi = as<QPlainTextEdit>(this)) {
        if (start == 0 && end == -1)
            multi->selectAll();
        else {
            QTextCursor cursor = multi->textCursor();
            cursor.clearSelection();
            multi->setTextCursor(cursor);
        }
    }
}

void CEdit::GetSel(int& start, int& end) const {
    start = end = 0;
    if (auto* edit = as<QLineEdit>(this)) {
        // With nothing selected, start and end are both the caret's position, so callers can tell
        // an empty selection by start == end.
        start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        end = edit->hasSelectedText() ? edit->selectionEnd() : start;
    }
}

// Both Qt calls replace the selected text if there is some, and otherwise insert at the caret.
void CEdit::ReplaceSel(const char* text) {
    if (auto* edit = as<QLineEdit>(this))
        edit->insert(toQt(text));
    else if (auto* multi = as<QPlainTextEdit>(this))
        multi->insertPlainText(toQt(text));
}

void CEdit::SetReadOnly(BOOL readOnly) {
    if (auto* edit = as<QLineEdit>(this))
        edit->setReadOnly(readOnly);
    else if (auto* multi = as<QPlainTextEdit>(this))
        multi->setReadOnly(readOnly);
}

BOOL CEdit::IsReadOnly() const {
    if (auto* edit = as<QLineEdit>(this))
        return edit->isReadOnly();
    auto* multi = as<QPlainTextEdit>(this);
    return multi && multi->isReadOnly();
}

// Zero or less lifts the limit back to 32767, which is QLineEdit's own default. Multi-line edits
// are not affected.
void CEdit::LimitText(int chars) {
    if (auto* edit = as<QLineEdit>(this))
        edit->setMaxLength(chars > 0 ? chars : 32767);
}

namespace {

// Refuses input that the ANSI code page cannot hold. QLineEdit drops a keystroke or paste that
// would make its text Invalid, so the user cannot enter a character that would be lost when the
// text is later converted.
class CodePageValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        bool lossy = false;
        // What is typed may be a password: the converted copy is wiped.
        const corvane::WipedString<char> ansi = corvane::wideToAnsi(
            std::u16string_view(reinterpret_cast<const char16_t*>(input.utf16()), size_t(input.size())),
            &lossy);
        return lossy ? Invalid : Acceptable;
    }
};

} // namespace

void CEdit::LimitToCodePage() {
    if (auto* edit = as<QLineEdit>(this))
        edit->setValidator(new CodePageValidator(edit));
}

BOOL CStatic::Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return AfxCreateControl(*this, ControlKind::Static, text, style, rect, parent, id);
}

// Looks for a bitmap resource first and falls back to the icon of that id when there is none or it
// does not decode. The shape stays in a static map, so a handle remains valid until the program
// ends and the same id gives the same handle each time. A failure is not remembered: the next call
// tries again.
HICON AfxLoadIcon(UINT id) {
    static std::map<UINT, std::unique_ptr<IconShape>> loaded;
    if (const auto found = loaded.find(id); found != loaded.end())
        return found->second.get();
    const std::span<const BYTE> file = corvane::ui::FindBitmapResource(id);
    QPixmap picture;
    if (file.empty() || !picture.loadFromData(file.data(), uint(file.size()), "BMP"))
        picture = corvane::ui::FindIcon(id).pixmap(kIconPixels, kIconPixels);
    if (picture.isNull())
        return nullptr;
    return loaded.emplace(id, std::make_unique<IconShape>(IconShape{picture})).first->second.get();
}

namespace {
// The label's pixmap alone cannot give back the handle it came from, so SetIcon also stores the
// handle as an integer under this property, where GetIcon reads it.
constexpr const char* kIconProperty = "corvane.hicon";
} // namespace

HICON CStatic::SetIcon(HICON icon) {
    auto* label = as<QLabel>(this);
    if (!label)
        return nullptr;
    // Read before the property is overwritten, since the caller is given the handle that was shown
    // until now. The label does not own either icon.
    const HICON previous = GetIcon();
    label->setProperty(kIconProperty, QVariant::fromValue(quintptr(icon)));
    if (icon)
        label->setPixmap(icon->picture);
    else
        label->clear();
    return previous;
}

HICON CStatic::GetIcon() const {
    const auto* label = as<QLabel>(this);
    return label ? reinterpret_cast<HICON>(label->property(kIconProperty).value<quintptr>()) : nullptr;
}

// List boxes and combo boxes: programmatic changes send no selection notification, as on the platform.

int CListBox::AddString(const char* text) {
    auto* list = as<QListWidget>(this);
    if (!list)
        return LB_ERR;
    auto* item = new QListWidgetItem(toQt(text));
    list->addItem(item);
    // The row is asked of the list and not assumed to be the last, so it is also right if the list
    // sorts its items.
    return list->row(item);
}

int CListBox::InsertString(int index, const char* text) {
    auto* list = as<QListWidget>(this);
    if (!list)
        return LB_ERR;
    const int row = index < 0 ? list->count() : index;
    list->insertItem(row, toQt(text));
    return row;
}

int CListBox::DeleteString(UINT index) {
    auto* list = as<QListWidget>(this);
    if (!list || int(index) >= list->count())
        return LB_ERR;
    // Removing the current item makes Qt pick another one, which would be reported as a selection
    // change without this.
    const QSignalBlocker quiet(list);
    // takeItem only takes the item out of the list and leaves its ownership to the caller, hence
    // the delete.
    delete list->takeItem(int(index));
    return list->count();
}

void CListBox::ResetContent() {
    if (auto* list = as<QListWidget>(this)) {
        const QSignalBlocker quiet(list);
        list->clear();
    }
}

int CListBox::GetCount() const {
    auto* list = as<QListWidget>(this);
    return list ? list->count() : LB_ERR;
}

int CListBox::GetCurSel() const {
    auto* list = as<QListWidget>(this);
    // Qt's current item is the one with the keyboard focus and need not be selected. A row counts
    // as the selection only if it is both.
    return list && list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : LB_ERR;
}

// An index out of range, -1 included, clears the selection and returns LB_ERR. A caller that
// clears on purpose gets LB_ERR too and should not take it as a failure.
int CListBox::SetCurSel(int index) {
    auto* list = as<QListWidget>(this);
    if (!list)
        return LB_ERR;
    const QSignalBlocker quiet(list);
    if (index < 0 || index >= list->count()) {
        // Clearing the current row and clearing the selection are separate things in Qt; both are
        // done so that no row stays highlighted.
        list->setCurrentRow(-1);
        list->clearSelection();
        return LB_ERR;
    }
    list->setCurrentRow(index);
    return index;
}

// Returns the length in bytes of the converted text, which can differ from the number of
// characters in a multi-byte code page. On LB_ERR `text` keeps its old value.
int CListBox::GetText(int index, std::string& text) const {
    auto* list = as<QListWidget>(this);
    if (!list || index < 0 || index >= list->count())
        return LB_ERR;
    text = fromQt(list->item(index)->text());
    return int(text.size());
}

// Goes through the std::string form. Unlike there, a failure leaves `text` empty, because the
// empty local string is copied over it.
int CListBox::GetText(int index, CString& text) const {
    std::string ansi;
    const int length = GetText(index, ansi);
    text = CString(std::string_view(ansi));
    return length;
}

// Compares whole entries without case, beginning after `startAfter` and wrapping round, so that
// row itself is tried last. Pass -1 to begin at the top.
int CListBox::FindStringExact(int startAfter, const char* text) const {
    auto* list = as<QListWidget>(this);
    if (!list)
        return LB_ERR;
    const QString wanted = toQt(text);
    const int count = list->count();
    for (int step = 1; step <= count; ++step) {
        // With 3 rows and startAfter 1 this gives 2, 0, 1. An empty list never enters the loop, so
        // there is no division by zero.
        const int row = (startAfter + step + count) % count;
        if (list->item(row)->text().compare(wanted, Qt::CaseInsensitive) == 0)
            return row;
    }
    return LB_ERR;
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
    auto* list = as<QListWidget>(this);
    if (!list || index < 0 || index >= list->count())
        return LB_ERR;
    // The value is stored as an unsigned 64-bit integer, wide enough for a pointer. The list does
    // not own what it points to.
    list->item(index)->setData(Qt::UserRole, QVariant::fromValue(qulonglong(data)));
    return 0;
}

// An entry whose data was never set gives 0. The error value is LB_ERR cast to the unsigned type,
// so a stored value with the same bits looks like a failure.
DWORD_PTR CListBox::GetItemData(int index) const {
    auto* list = as<QListWidget>(this);
    if (!list || index < 0 || index >= list->count())
        return DWORD_PTR(LB_ERR);
    return DWORD_PTR(list->item(index)->data(Qt::UserRole).value<qulonglong>());
}

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return AfxCreateControl(*this, ControlKind::ComboBox, "", style, rect, parent, id);
}

int CComboBox::AddString(const char* text) {
    auto* combo = as<QComboBox>(this);
    if (!combo)
        return CB_ERR;
    const QSignalBlocker quiet(combo);
    const QString entry = toQt(text);
    // A sorted box keeps its entries in order without case; another adds at the end.
    int row = combo->count();
    if (combo->property("corvane.sorted").toBool())
        for (row = 0; row < combo->count(); ++row)
            if (combo->itemText(row).compare(entry, Qt::CaseInsensitive) > 0)
                break;
    combo->insertItem(row, entry);
    // Qt selects the first entry put into an empty box, while the platform leaves the box without
    // a selection until one is made.
    if (combo->count() == 1 && !combo->isEditable())
        combo->setCurrentIndex(-1);
    return row;
}

int CComboBox::InsertString(int index, const char* text) {
    auto* combo = as<QComboBox>(this);
    if (!combo)
        return CB_ERR;
    const QSignalBlocker quiet(combo);
    const int row = index < 0 ? combo->count() : index;
    // Remembered so that a box without a selection still has none after the insertion; Qt may
    // otherwise select the new entry by itself.
    const int before = combo->currentIndex();
    combo->insertItem(row, toQt(text));
    if (before < 0 && !combo->isEditable())
        combo->setCurrentIndex(-1);
    return row;
}

int CComboBox::DeleteString(UINT index) {
    auto* combo = as<QComboBox>(this);
    if (!combo || int(index) >= combo->count())
        return CB_ERR;
    const QSignalBlocker quiet(combo);
    combo->removeItem(int(index));
    return combo->count();
}

void CComboBox::ResetContent() {
    if (auto* combo = as<QComboBox>(this)) {
        const QSignalBlocker quiet(combo);
        combo->clear();
    }
}

int CComboBox::GetCount() const {
    auto* combo = as<QComboBox>(this);
    return combo ? combo->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
    auto* combo = as<QComboBox>(this);
    if (!combo || combo->currentIndex() < 0)
        return CB_ERR;
    // An editable box whose text no longer names its entry has no selection.
    if (combo->isEditable() && combo->currentText() != combo->itemText(combo->currentIndex()))
        return CB_ERR;
    return combo->currentIndex();
}

// Like the list box, an index out of range clears the selection and returns CB_ERR, even when
// clearing was the purpose.
int CComboBox::SetCurSel(int index) {
    auto* combo = as<QComboBox>(this);
    if (!combo)
        return CB_ERR;
    const QSignalBlocker quiet(combo);
    if (index < 0 || index >= combo->count()) {
        combo->setCurrentIndex(-1);
        return CB_ERR;
    }
    combo->setCurrentIndex(index);
    return index;
}

int CComboBox::GetLBText(int index, std::string& text) const {
    auto* combo = as<QComboBox>(this);
    if (!combo || index < 0 || index >= combo->count())
        return CB_ERR;
    text = fromQt(combo->itemText(index));
    return int(text.size());
}

int CComboBox::GetLBText(int index, CString& text) const {
    std::string ansi;
    const int length = GetLBText(index, ansi);
    text = CString(std::string_view(ansi));
    return length;
}

int CComboBox::FindStringExact(int startAfter, const char* text) const {
    auto* combo = as<QComboBox>(this);
    if (!combo)
        return CB_ERR;
    const QString wanted = toQt(text);
    const int count = combo->count();
    for (int step = 1; step <= count; ++step) {
        const int row = (startAfter + step + count) % count;
        if (combo->itemText(row).compare(wanted, Qt::CaseInsensitive) == 0)
            return row;
    }
    return CB_ERR;
}

// Selects the first entry that begins with the text, without case, where FindStringExact needs the
// whole entry to match. The search wraps in the same way, and since SetCurSel does the selecting,
// no notification is sent. When nothing matches, the selection stays as it is.
int CComboBox::SelectString(int startAfter, const char* text) {
    auto* combo = as<QComboBox>(this);
    if (!combo)
        return CB_ERR;
    const QString prefix = toQt(text);
    const int count = combo->count();
    for (int step = 1; step <= count; ++step) {
        const int row = (startAfter + step + count) % count;
        if (combo->itemText(row).startsWith(prefix, Qt::CaseInsensitive))
            return SetCurSel(row);
    }
    return CB_ERR;
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
    auto* combo = as<QComboBox>(this);
    if (!combo || index < 0 || index >= combo->count())
        return CB_ERR;
    // With no role given, QComboBox uses Qt::UserRole, and GetItemData reads the same role by
    // default.
    combo->setItemData(index, QVariant::fromValue(qulonglong(data)));
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int index) const {
    auto* combo = as<QComboBox>(this);
    if (!combo || index < 0 || index >= combo->count())
        return DWORD_PTR(CB_ERR);
    return DWORD_PTR(combo->itemData(index).value<qulonglong>());
}

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width) {
    auto* list = as<QTreeWidget>(this);
    if (!list)
        return -1;
    const int count = list->columnCount();
    // A column number past the end appends: with 2 columns, 9 becomes 2.
    const int at = std::clamp(column, 0, count);
    QStringList labels;
    for (int c = 0; c < count; ++c)
        labels << list->headerItem()->text(c);
    labels.insert(at, toQt(heading));
    list->setColumnCount(count + 1);
    list->setHeaderLabels(labels);
    list->headerItem()->setTextAlignment(at, format == LVCFMT_RIGHT    ? Qt::AlignRight
                                             : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                                       : Qt::AlignLeft);
    // A heading is never cut: the column is at least as wide as the header needs for it in its font.
    if (width >= 0)
        list->setColumnWidth(at, std::max(width, list->header()->sectionSizeHint(at)));
    return at;
}

namespace {
constexpr const char* kImageListProperty = "corvane.images";
} // namespace

// Handles the small-icon list only and returns the one set before. Just the pointer is stored, so
// the image list must live as long as rows are inserted with it.
CImageList* CListCtrl::SetImageList(CImageList* images, int which) {
    auto* list = as<QTreeWidget>(this);
    if (!list || which != LVSIL_SMALL)
        return nullptr;
    auto* previous = reinterpret_cast<CImageList*>(list->property(kImageListProperty).value<quintptr>());
    list->setProperty(kImageListProperty, QVariant::fromValue(quintptr(images)));
    if (images)
        list->setIconSize(QSize(images->Width(), images->Height()));
    return previous;
}

int CListCtrl::InsertItem(int item, const char* text, int image) {
    auto* list = as<QTreeWidget>(this);
    if (!list)
        return -1;
    const int row = std::clamp(item, 0, list->topLevelItemCount());
    auto* entry = new QTreeWidgetItem;
    entry->setText(0, toQt(text));
    const auto* images = reinterpret_cast<CImageList*>(list->property(kImageListProperty).value<quintptr>());
    // The picture is copied into the row's icon here, so setting another image list later does not
    // change rows already present. No image list, or no icon for the index, gives a row without a
    // picture.
    if (HICON icon = images ? images->GetIcon(image) : nullptr)
        entry->setIcon(0, QIcon(icon->picture));
    list->insertTopLevelItem(row, entry);
    return row;
}

// The subitem is a column number, 0 being the text InsertItem set. topLevelItem gives null for a
// row out of range, so the one check below covers the row as well.
BOOL CListCtrl::SetItemText(int item, int subItem, const char* text) {
    auto* list = as<QTreeWidget>(this);
    QTreeWidgetItem* entry = list ? list->topLevelItem(item) : nullptr;
    if (!entry || subItem < 0 || subItem >= list->columnCount())
        return FALSE;
    entry->setText(subItem, toQt(text));
    return TRUE;
}

std::string CListCtrl::GetItemText(int item, int subItem) const {
    auto* list = as<QTreeWidget>(this);
    QTreeWidgetItem* entry = list ? list->topLevelItem(item) : nullptr;
    return entry ? fromQt(entry->text(subItem)) : std::string();
}

BOOL CListCtrl::DeleteItem(int item) {
    auto* list = as<QTreeWidget>(this);
    // takeTopLevelItem takes the row out of the tree and passes its ownership on; it gives null
    // for a row that does not exist.
    QTreeWidgetItem* entry = list ? list->takeTopLevelItem(item) : nullptr;
    delete entry;
    return entry != nullptr;
}

BOOL CListCtrl::DeleteAllItems() {
    auto* list = as<QTreeWidget>(this);
    if (!list)
        return FALSE;
    list->clear();
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    auto* list = as<QTreeWidget>(this);
    return list ? list->topLevelItemCount() : 0;
}

// Only the bits named in `mask` are touched. To deselect a row, pass LVIS_SELECTED in the mask and
// 0 as the state.
BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
    auto* list = as<QTreeWidget>(this);
    QTreeWidgetItem* entry = list ? list->topLevelItem(item) : nullptr;
    if (!entry)
        return FALSE;
    if (mask & LVIS_FOCUSED && state & LVIS_FOCUSED)
        list->setCurrentItem(entry, 0, QItemSelectionModel::NoUpdate);
    if (mask & LVIS_SELECTED)
        entry->setSelected(state & LVIS_SELECTED);
    return TRUE;
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
    auto* list = as<QTreeWidget>(this);
    QTreeWidgetItem* entry = list ? list->topLevelItem(item) : nullptr;
    if (!entry)
        return 0;
    const UINT state =
        (entry->isSelected() ? LVIS_SELECTED : 0) | (list->currentItem() == entry ? LVIS_FOCUSED : 0);
    return state & mask;
}

// Searches downwards from the row after `start` and does not wrap, so -1 begins at the top and
// feeding each result back in visits each match once. LVNI_ALL accepts any row; otherwise a row
// must have all the requested states, as the LVNI and LVIS bits for focused and selected have the
// same values.
int CListCtrl::GetNextItem(int start, int flags) const {
    const int count = GetItemCount();
    for (int row = start + 1; row < count; ++row)
        if (flags == LVNI_ALL || (GetItemState(row, UINT(flags)) & UINT(flags)) == UINT(flags))
            return row;
    return -1;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
    auto* list = as<QTreeWidget>(this);
    QTreeWidgetItem* entry = list ? list->topLevelItem(item) : nullptr;
    if (!entry)
        return FALSE;
    entry->setData(0, Qt::UserRole, QVariant::fromValue(qulonglong(data)));
    return TRUE;
}

// Returns 0 for a missing row as well as for a row without data, unlike the list box and the combo
// box, which return their error value.
DWORD_PTR CListCtrl::GetItemData(int item) const {
    auto* list = as<QTreeWidget>(this);
    QTreeWidgetItem* entry = list ? list->topLevelItem(item) : nullptr;
    return entry ? DWORD_PTR(entry->data(0, Qt::UserRole).value<qulonglong>()) : 0;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL) {
    auto* list = as<QTreeWidget>(this);
    QTreeWidgetItem* entry = list ? list->topLevelItem(item) : nullptr;
    if (!entry)
        return FALSE;
    list->scrollToItem(entry);
    return TRUE;
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
    // Each call sets the behaviour anew: a style without LVS_EX_FULLROWSELECT turns full-row
    // selection off again.
    if (auto* list = as<QTreeWidget>(this))
        list->setSelectionBehavior((style & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows
                                                                  : QAbstractItemView::SelectItems);
    return 0;
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL) {
    if (auto* slider = as<QSlider>(this)) {
        // Qt moves the value into the new range when it falls outside, which would otherwise be
        // reported as if the user had dragged the slider.
        const QSignalBlocker quiet(slider);
        slider->setRange(minimum, maximum);
    }
}

int CSliderCtrl::GetRangeMin() const {
    auto* slider = as<QSlider>(this);
    return slider ? slider->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const {
    auto* slider = as<QSlider>(this);
    return slider ? slider->maximum() : 0;
}

int CSliderCtrl::GetPos() const {
    auto* slider = as<QSlider>(this);
    return slider ? slider->value() : 0;
}

void CSliderCtrl::SetPos(int pos) {
    if (auto* slider = as<QSlider>(this)) {
        const QSignalBlocker quiet(slider);
        slider->setValue(pos);
    }
}

void CSliderCtrl::SetTicFreq(int frequency) {
    if (auto* slider = as<QSlider>(this)) {
        slider->setTickInterval(frequency);
        // An interval alone draws nothing while the tick position is NoTicks. A side chosen
        // earlier is kept.
        if (slider->tickPosition() == QSlider::NoTicks)
            slider->setTickPosition(QSlider::TicksBelow);
    }
}

void CSliderCtrl::SetPageSize(int size) {
    if (auto* slider = as<QSlider>(this))
        slider->setPageStep(size);
}

void CSliderCtrl::SetLineSize(int size) {
    if (auto* slider = as<QSlider>(this))
        slider->setSingleStep(size);
}

void CProgressCtrl::SetRange(short lower, short upper) {
    SetRange32(lower, upper);
}

void CProgressCtrl::SetRange32(int lower, int upper) {
    if (auto* bar = as<QProgressBar>(this))
        bar->setRange(lower, upper);
}

int CProgressCtrl::SetPos(int pos) {
    auto* bar = as<QProgressBar>(this);
    if (!bar)
        return 0;
    const int old = bar->value();
    // QProgressBar ignores a value outside its range, so the position is clamped to move the bar
    // to the nearest end. Qt's setRange never leaves the maximum below the minimum, as std::clamp
    // requires.
    bar->setValue(std::clamp(pos, bar->minimum(), bar->maximum()));
    return old;
}

int CProgressCtrl::GetPos() const {
    auto* bar = as<QProgressBar>(this);
    return bar ? bar->value() : 0;
}

// The step is kept in this object and not in the widget, so it can be set before the bar exists.
// Returns the previous step.
int CProgressCtrl::SetStep(int step) {
    return std::exchange(m_step, step);
}

int CProgressCtrl::StepIt() {
    auto* bar = as<QProgressBar>(this);
    if (!bar)
        return 0;
    const int old = bar->value();
    int next = old + m_step;
    if (next > bar->maximum()) // the bar wraps round to its start, as the platform's does
        next = bar->minimum() + (next - bar->maximum());
    bar->setValue(next);
    return old;
}

int CTabCtrl::GetCurSel() const {
    auto* bar = as<QTabBar>(this);
    return bar ? bar->currentIndex() : -1;
}

int CTabCtrl::GetItemCount() const {
    auto* bar = as<QTabBar>(this);
    return bar ? bar->count() : 0;
}

// The point is in the tab bar's own coordinates. Without a widget the answer is the same as for a
// miss: -1 and TCHT_NOWHERE.
int CTabCtrl::HitTest(TCHITTESTINFO* info) const {
    auto* bar = as<QTabBar>(this);
    if (!info)
        return -1;
    const int tab = bar ? bar->tabAt(QPoint(info->pt.x, info->pt.y)) : -1;
    info->flags = tab >= 0 ? TCHT_ONITEM : TCHT_NOWHERE;
    return tab;
}

BOOL CTabCtrl::GetItemRect(int item, LPRECT rect) const {
    auto* bar = as<QTabBar>(this);
    if (!bar || item < 0 || item >= bar->count())
        return FALSE;
    *rect = fromQRect(bar->tabRect(item));
    return TRUE;
}
