/*
 * Creates the Qt widget for each kind of dialog control and turns its signals and events into the
 * commands, notifications and scroll calls a dialog handles. createControl makes the widget with
 * its signals connected, then gives it its id and an event filter for focus, tool tips, shortcuts
 * and context help. Messages go to the window that owns the control's parent, and both that window
 * and the id are looked up at each send. Without an owning window a message is dropped.
 */
#include "control_factory.h"

#include "corvane/ui/controls.h"
#include "corvane/ui/cursor.h"
#include "corvane/ui/help.h"
#include "qt_bridge.h"
#include "widget_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>
#include <memory>
#include <vector>

namespace corvane::ui {

namespace {

constexpr const char* kLetterTarget = "corvane.letterTarget";

void sendCommand(QWidget* control, UINT code) {
    // The id travels in the low word and the code in the high word. lParam is 0, so a handler has
    // to find the control by its id.
    if (CWnd* window = owningWindow(control->parentWidget()))
        window->SendMessage(WM_COMMAND, MAKEWPARAM(UINT(widgetId(control)), code), 0);
}

// The receiver gets the address of a header that is a local of the caller, so it must not keep the
// pointer after the message returns.
void sendNotify(QWidget* control, NMHDR& header) {
    if (CWnd* window = owningWindow(control->parentWidget()))
        window->SendMessage(WM_NOTIFY, WPARAM(widgetId(control)), LPARAM(&header));
}

struct FocusCodes {
    UINT setFocus, killFocus;
    bool notify; // WM_NOTIFY rather than WM_COMMAND
};

FocusCodes focusCodes(ControlKind kind) {
    switch (kind) {
    case ControlKind::Edit:
        return {EN_SETFOCUS, EN_KILLFOCUS, false};
    case ControlKind::ListBox:
        return {LBN_SETFOCUS, LBN_KILLFOCUS, false};
    case ControlKind::ComboBox:
        return {CBN_SETFOCUS, CBN_KILLFOCUS, false};
    case ControlKind::ListView:
        return {NM_SETFOCUS, NM_KILLFOCUS, true};
    default:
        // Kinds without focus codes of their own, such as sliders and check boxes, report with the
        // button codes.
        return {BN_SETFOCUS, BN_KILLFOCUS, false};
    }
}

// Focus changes and tool-tip requests of a control, told to the window that holds it. Each control owns its
// own: one kept by the layer would be left behind by a module that carries a copy of the layer and is
// unloaded.
class ControlEvents : public QObject {
public:
    explicit ControlEvents(QWidget* control) : QObject(control) {}

    // Returning false lets the control handle the event as usual; returning true ends it here.
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* control = static_cast<QWidget*>(object);
        // The kind comes from the property that watchControl sets before it installs this filter.
        const auto kind = ControlKind(control->property("corvane.kind").toInt());
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            const FocusCodes codes = focusCodes(kind);
            const UINT code = event->type() == QEvent::FocusIn ? codes.setFocus : codes.killFocus;
            if (codes.notify) {
                NMHDR header{control, UINT_PTR(widgetId(control)), code};
                sendNotify(control, header);
            } else
                sendCommand(control, code);
            // The control still needs the focus event itself, for instance to show its caret or
            // focus frame.
            return false;
        }
        case QEvent::ToolTip: {
            // The tip is asked for each time, so it follows the dialog's state; Qt then shows it. The
            // pointer is where the request was made (a tab row's tip depends on the tab under it).
            const QPoint hover = static_cast<QHelpEvent*>(event)->globalPos();
            NotePointerPos(POINT{hover.x(), hover.y()});
            CWnd* window = owningWindow(control->parentWidget());
            QWidget* host = window ? window->GetSafeWidget() : nullptr;
            std::string text;
            // The window is asked for a text only if its widget has tips switched on.
            const bool has = host && host->property("corvane.tips").toBool() &&
                             window->OnToolTipText(UINT(widgetId(control)), text);
            // Setting an empty tip clears one left from an earlier request. With a tip, false lets
            // Qt show it; without one, true stops the request from going on to the parent widget.
            control->setToolTip(has ? toQt(text) : QString());
            return !has;
        }
        case QEvent::Shortcut:
            // A group box's letter goes to the control it frames first (its controls are its siblings).
            if (auto* target = qobject_cast<QWidget*>(control->property(kLetterTarget).value<QObject*>())) {
                target->setFocus(Qt::ShortcutFocusReason);
                return true;
            }
            return false;
        case QEvent::QueryWhatsThis:
            // Qt asks this before it offers context help on a widget; accepting says that help
            // exists.
            event->accept();
            return true;
        case QEvent::WhatsThis:
            // A click in context-help mode asks the dialog for the control's help.
            SendContextHelp(control);
            return true;
        default:
            return false;
        }
    }
};

QButtonGroup* radioGroup(QWidget* parent, DWORD style) {
    // WS_GROUP starts a new group of radio buttons; the others join the parent's latest group.
    auto* group = parent->property("corvane.radioGroup").value<QButtonGroup*>();
    // Buttons A (WS_GROUP), B and C share one group, and D with WS_GROUP starts the next. The
    // first radio button of a parent starts a group even without the style. Creation order
    // therefore decides the grouping.
    if (!group || (style & WS_GROUP)) {
        group = new QButtonGroup(parent);
        parent->setProperty("corvane.radioGroup", QVariant::fromValue(group));
    }
    return group;
}

// LVN_ITEMCHANGED for each row whose selected or focused state changed, as the list view reports it.
void wireListView(QTreeWidget* list) {
    // Holds the last reported state of each row. The lambdas share it through the pointer, so it
    // lives as long as the list's connections.
    auto states = std::make_shared<std::vector<UINT>>();
    auto report = [list, states] {
        const int rows = list->topLevelItemCount();
        // Rows not seen before start at 0, neither selected nor focused, so one that is already
        // selected is reported as a change.
        states->resize(size_t(rows), 0);
        for (int row = 0; row < rows; ++row) {
            QTreeWidgetItem* item = list->topLevelItem(row);
            const UINT now =
                (item->isSelected() ? LVIS_SELECTED : 0) | (list->currentItem() == item ? LVIS_FOCUSED : 0);
            const UINT before = (*states)[size_t(row)];
            // Selection and current item arrive as two signals for one click, and this test keeps
            // the second from repeating the first. The new state is stored before the notification
            // is sent, so a handler that changes the selection and re-enters this code does not
            // see the same change again.
            if (now == before)
                continue;
            (*states)[size_t(row)] = now;
            NMLISTVIEW info{};
            info.hdr = NMHDR{list, UINT_PTR(widgetId(list)), LVN_ITEMCHANGED};
            info.iItem = row;
            info.uNewState = now;
            info.uOldState = before;
            info.uChanged = LVIF_STATE;
            // Carries the value stored as user data on the row's first column.
            info.lParam = LPARAM(item->data(0, Qt::UserRole).value<qulonglong>());
            sendNotify(list, info.hdr);
        }
    };
    QObject::connect(list, &QTreeWidget::itemSelectionChanged, list, report);
    QObject::connect(list, &QTreeWidget::currentItemChanged, list, report);
    // Keeps the table in step with the rows: removing rows 1 to 2 moves the state of row 3 to
    // index 1. Otherwise later rows would be compared with the states of others. The end is
    // clamped because the table grows only when a report runs and may be shorter than the list.
    QObject::connect(list->model(), &QAbstractItemModel::rowsRemoved, list,
                     [states](const QModelIndex&, int first, int last) {
                         if (size_t(first) < states->size())
                             states->erase(states->begin() + first,
                                           states->begin() +
                                               std::min<size_t>(size_t(last) + 1, states->size()));
                     });
    // New rows push the later states down and start at 0. An insertion beyond the end of the table
    // needs nothing, as the next report extends it.
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list,
                     [states](const QModelIndex&, int first, int last) {
                         if (size_t(first) <= states->size())
                             states->insert(states->begin() + first, size_t(last - first + 1), 0);
                     });
    // Click notifications carry only the header, without the row, so a handler has to ask the list
    // for it.
    auto click = [list](UINT code) {
        NMHDR header{list, UINT_PTR(widgetId(list)), code};
        sendNotify(list, header);
    };
    QObject::connect(list, &QTreeWidget::itemClicked, list, [click] { click(NM_CLICK); });
    QObject::connect(list, &QTreeWidget::itemDoubleClicked, list, [click] { click(NM_DBLCLK); });
}

// The initial text goes in through the constructors, before signals are connected, so creating an
// edit sends no EN_CHANGE. Using the widget as the context of its connections ends them with it.
QWidget* makeWidget(QWidget* parent, ControlKind kind, const QString& text, DWORD style) {
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(text, parent);
        // In a Qt dialog a push button is auto-default unless told otherwise and would take the
        // Enter key when focused. Only the DefPushButton kind is made the default.
        button->setAutoDefault(false);
        button->setDefault(kind == ControlKind::DefPushButton);
        QObject::connect(button, &QPushButton::clicked, button,
                         [button] { sendCommand(button, BN_CLICKED); });
        return button;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox(text, parent);
        // clicked follows a user's action but not setChecked, so setting the box from code sends
        // no BN_CLICKED.
        QObject::connect(box, &QCheckBox::clicked, box, [box] { sendCommand(box, BN_CLICKED); });
        return box;
    }
    case ControlKind::RadioButton: {
        auto* radio = new QRadioButton(text, parent);
        // Qt's automatic exclusion would join all radio buttons of a parent; the button group
        // keeps the sets started by WS_GROUP apart.
        radio->setAutoExclusive(false);
        radioGroup(parent, style)->addButton(radio);
        QObject::connect(radio, &QRadioButton::clicked, radio, [radio] { sendCommand(radio, BN_CLICKED); });
        return radio;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(text, parent);
    case ControlKind::Static:
    case ControlKind::Icon: {
        auto* label = new QLabel(text, parent);
        // The low two style bits hold the alignment; values other than centre and right fall back
        // to left.
        label->setAlignment((style & 0x3) == SS_CENTER  ? Qt::AlignHCenter | Qt::AlignTop
                            : (style & 0x3) == SS_RIGHT ? Qt::AlignRight | Qt::AlignTop
                                                        : Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(kind == ControlKind::Static);
        return label;
    }
    case ControlKind::Edit: {
        // A multi-line edit is a different Qt class from a single-line one, so code that casts an
        // Edit control has to allow for both.
        if (style & ES_MULTILINE) {
            auto* edit = new QPlainTextEdit(text, parent);
            edit->setReadOnly(style & ES_READONLY);
            // Tab moves on to the next control, as in every other field of a dialog.
            edit->setTabChangesFocus(true);
            QObject::connect(edit, &QPlainTextEdit::textChanged, edit,
                             [edit] { sendCommand(edit, EN_CHANGE); });
            return edit;
        }
        auto* edit = new QLineEdit(text, parent);
        edit->setReadOnly(style & ES_READONLY);
        if (style & ES_PASSWORD)
            edit->setEchoMode(QLineEdit::Password);
        edit->setAlignment((style & 0x3) == ES_CENTER  ? Qt::AlignHCenter
                           : (style & 0x3) == ES_RIGHT ? Qt::AlignRight
                                                       : Qt::AlignLeft);
        // textChanged also fires when code sets a different text, so EN_CHANGE arrives then too,
        // and a handler that changes the text is entered again.
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { sendCommand(edit, EN_CHANGE); });
        return edit;
    }
    case ControlKind::ListBox: {
        auto* list = new QListWidget(parent);
        list->setSortingEnabled(style & LBS_SORT);
        // A change of the selected line, as a click makes it; the current line alone (a list taking the
        // focus) is no selection.
        QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                         [list] { sendCommand(list, LBN_SELCHANGE); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, list,
                         [list] { sendCommand(list, LBN_DBLCLK); });
        return list;
    }
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(parent);
        combo->setEditable((style & 0x3) == CBS_DROPDOWN);
        // QComboBox does not sort by itself, so the wish is only recorded here as a property.
        combo->setProperty("corvane.sorted", bool(style & CBS_SORT));
        // Without this, pressing Enter in an editable box would add the typed text to the list.
        combo->setInsertPolicy(QComboBox::NoInsert);
        // activated comes from a user's choice, even of the same entry again, and not from setting
        // the index in code.
        QObject::connect(combo, &QComboBox::activated, combo, [combo] { sendCommand(combo, CBN_SELCHANGE); });
        QObject::connect(combo, &QComboBox::editTextChanged, combo, [combo] {
            // The modified flag is set by typing and cleared when the text is set from code, so
            // only typed changes are reported.
            if (combo->lineEdit() && combo->lineEdit()->isModified())
                sendCommand(combo, CBN_EDITCHANGE);
        });
        return combo;
    }
    case ControlKind::ListView: {
        auto* list = new QTreeWidget(parent);
        list->setRootIsDecorated(false);
        // A tree widget starts with one column; removing it lets the first column added take index
        // 0.
        list->setColumnCount(0);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->header()->setStretchLastSection(false);
        wireListView(list);
        return list;
    }
    case ControlKind::Slider: {
        auto* slider = new QSlider((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent);
        if (style & TBS_BOTH)
            slider->setTickPosition(QSlider::TicksBothSides);
        auto scroll = [slider](UINT code) {
            // The scroll handlers are called directly rather than through SendMessage, with the
            // slider's own window object, if any, as the bar.
            if (CWnd* window = owningWindow(slider->parentWidget())) {
                CWnd* bar = CWnd::FromWidget(slider);
                if (slider->orientation() == Qt::Horizontal)
                    window->OnHScroll(code, UINT(slider->sliderPosition()), bar);
                else
                    window->OnVScroll(code, UINT(slider->sliderPosition()), bar);
            }
        };
        // Qt emits actionTriggered before value() is updated, which is why scroll reads
        // sliderPosition().
        QObject::connect(slider, &QSlider::actionTriggered, slider, [scroll](int) { scroll(SB_THUMBTRACK); });
        QObject::connect(slider, &QSlider::sliderReleased, slider, [scroll] { scroll(SB_ENDSCROLL); });
        // Outside a drag, this closes the scroll: an arrow key that moves the slider gives
        // SB_THUMBTRACK and then SB_ENDSCROLL. During a drag the slider is down, so the end is
        // reported by sliderReleased instead. A new value set from code also arrives here.
        QObject::connect(slider, &QSlider::valueChanged, slider, [slider, scroll] {
            if (!slider->isSliderDown())
                scroll(SB_ENDSCROLL);
        });
        return slider;
    }
    case ControlKind::Progress: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(0);
        return bar;
    }
    // No widget is made for this kind, so createControl returns null and sets neither id nor
    // filter.
    case ControlKind::Custom:
        break;
    }
    return nullptr;
}

} // namespace

// The filter is a child of the widget and is destroyed with it. Call this once per widget, because
// a second filter would report each focus change twice.
void watchControl(QWidget* widget, ControlKind kind) {
    widget->setProperty("corvane.kind", int(kind));
    widget->installEventFilter(new ControlEvents(widget));
}

// Changing a window flag makes Qt hide a visible window, so apply these styles before showing it.
void applyExtendedStyle(QWidget* window, DWORD exStyle) {
    if (exStyle & WS_EX_TOPMOST)
        window->setWindowFlag(Qt::WindowStaysOnTopHint);
    if (exStyle & WS_EX_CONTEXTHELP)
        window->setWindowFlag(Qt::WindowContextHelpButtonHint);
}

// For a label, Qt itself moves the focus to the buddy. Other widgets have no buddy, so the target
// is kept as a property that ControlEvents reads when the shortcut arrives; the widget must
// therefore be watched for its letter to work.
void setLetterTarget(QWidget* labelOrGroup, QWidget* target) {
    if (auto* label = qobject_cast<QLabel*>(labelOrGroup))
        label->setBuddy(target);
    else
        labelOrGroup->setProperty(kLetterTarget, QVariant::fromValue<QObject*>(target));
}

QWidget* createControl(QWidget* parent, ControlKind kind, const QString& text, DWORD style, int id) {
    QWidget* widget = makeWidget(parent, kind, text, style);
    if (!widget)
        return nullptr;
    // The id is set before the filter goes in, so the first event the filter reports already
    // carries it.
    setWidgetId(widget, id);
    watchControl(widget, kind);
    // Disabling is the one window style applied here; position and size are left to the caller.
    if (style & WS_DISABLED)
        widget->setEnabled(false);
    return widget;
}

} // namespace corvane::ui
