/*
 * Implements the view, the window that shows a document, and its scrolling variant. Painting goes
 * from OnPaint through OnPrepareDC to OnDraw, and printing reaches the same OnDraw through
 * OnPrint, with an image of the page as its target. The scrolling view replaces the plain widget
 * with a Qt scroll area: its bars hold the scroll position in device pixels, and OnPrepareDC turns
 * that position into the origin of the drawing. SetScrollSizes supplies the mapping mode and the
 * extents that the bars and all position conversions depend on.
 */
#include "corvane/ui/view.h"

#include "corvane/ui/app.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/document.h"
#include "corvane/ui/frame.h"
#include "corvane/ui/modal_runner.h"
#include "qt_bridge.h"
#include "window_widget.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

using namespace corvane::ui;

CView::CView() = default;

// CWnd's destructor does not call OnDestroy, so a view deleted without DestroyWindow has to leave
// its document here.
CView::~CView() {
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

// Climbs from the parent widget, so the view itself is not considered. Widgets in between that
// have no frame object attached are passed over, and without a widget the answer is null.
CFrameWnd* CView::GetParentFrame() const {
    for (QWidget* widget = GetSafeWidget() ? GetSafeWidget()->parentWidget() : nullptr; widget;
         widget = widget->parentWidget())
        if (auto* frame = dynamic_cast<CFrameWnd*>(attachedWindow(widget)))
            return frame;
    return nullptr;
}

BOOL CView::Create(CWnd* parentFrame, UINT id) {
    return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, parentFrame, id);
}

void CView::OnFilePrint() {
    Print(int(PrintRequest::Kind::Dialog));
}

void CView::OnFilePrintDirect() {
    Print(int(PrintRequest::Kind::Direct));
}

void CView::OnFilePrintPreview() {
    Print(int(PrintRequest::Kind::Preview));
}

void CView::OnPrint(CDC* dc, const RECT&) {
    OnDraw(dc);
}

void CView::Print(int kind) {
    // Draws one page: OnPrint fills an image of the printable area, which is then copied to the
    // printer. The area is in pixels at the printer's resolution, so 8 by 10 inches at 300 dpi
    // give an image of 2400 by 3000. The request carries this same function, so whoever handles
    // the request can produce the same page.
    const auto render = [this](QPrinter& printer) {
        const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
        QImage page(area.size(), QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            // The scope ends the device context before the page image is read.
            CDC dc(&page);
            OnPrint(&dc, RECT{0, 0, area.width(), area.height()});
        }
        QPainter painter(&printer);
        painter.drawImage(0, 0, page);
    };
    CWinApp* app = AfxGetApp();
    PrintRequest request{
        PrintRequest::Kind(kind), app ? app->m_printerName : std::string(), {}, this, render};
    // A false result ends the job with nothing printed. Otherwise the output file and the printer
    // are read back from the request.
    if (!CurrentModalRunner().PrintView(request))
        return;
    QPrinter printer(QPrinter::HighResolution);
    // An output file wins over a printer name and leaves the application's remembered printer as
    // it was. With neither given, QPrinter stays on its default.
    if (!request.outputFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(toQt(request.outputFile));
    } else if (!request.printer.empty()) {
        printer.setPrinterName(toQt(request.printer));
        if (app)
            app->m_printerName = request.printer;
    }
    render(printer);
}

void CView::OnInitialUpdate() {
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*) {
    Invalidate();
}

void CView::OnActivateView(BOOL, CView*, CView*) {}

void CView::OnPaint() {
    CPaintDC dc(this);
    // Must come before OnDraw: a scrolling view sets its mapping mode and scroll offset here, and
    // without them would draw its top left corner at each position.
    OnPrepareDC(&dc);
    OnDraw(&dc);
}

void CView::OnDestroy() {
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

BOOL CView::OnCmdMsg(UINT id, UINT code, CCmdUI* cmdUI) {
    if (CWnd::OnCmdMsg(id, code, cmdUI))
        return TRUE;
    // The document is offered a command after the view and its handlers have declined it.
    return m_pDocument && m_pDocument->OnCmdMsg(id, code, cmdUI);
}

// As page or line size, 0 by 0 makes SetScrollSizes derive the value itself.
const SIZE CScrollView::sizeDefault{0, 0};

namespace {

// The scrolling view's widget: its viewport shows the view's image and takes the view's input.
class ScrollArea : public QAbstractScrollArea {
public:
    explicit ScrollArea(QWidget* parent) : QAbstractScrollArea(parent) {
        viewport()->setMouseTracking(true);
        // The view's image covers the whole viewport, so Qt need not clear it before each paint.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    bool viewportEvent(QEvent* event) override {
        CWnd* window = attachedWindow(this);
        if (!window)
            return QAbstractScrollArea::viewportEvent(event);
        // Painted here because Qt allows a painter on the viewport during the viewport's own paint
        // event. PaintIntoBuffer runs first to bring the image up to date.
        if (event->type() == QEvent::Paint) {
            window->PaintIntoBuffer();
            QPainter painter(viewport());
            painter.drawImage(0, 0, window->BackBuffer());
            return true;
        }
        // Size events are among these, so OnSize gets the viewport's size, without the bars. An
        // event the view leaves, such as an unhandled wheel turn, goes on to Qt, which scrolls.
        if (deliverEvent(window, event))
            return true;
        return QAbstractScrollArea::viewportEvent(event);
    }
    bool event(QEvent* event) override {
        CWnd* window = attachedWindow(this);
        // The scroll area has the focus, not its viewport, so keys and focus changes arrive here.
        // The other kinds are left out, as the view takes them from the viewport.
        const bool focusOrKey = event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut ||
                                event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        if (window && focusOrKey && deliverEvent(window, event))
            return true;
        return QAbstractScrollArea::event(event);
    }
    // Qt calls this when a bar's value changes. Nothing is shifted on screen; the view is redrawn
    // whole at the new offset.
    void scrollContentsBy(int, int) override {
        if (CWnd* window = attachedWindow(this))
            window->Invalidate();
    }
};

UINT scrollCode(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        return SB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub:
        return SB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd:
        return SB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub:
        return SB_PAGEUP;
    case QAbstractSlider::SliderToMinimum:
        return SB_TOP;
    case QAbstractSlider::SliderToMaximum:
        return SB_BOTTOM;
    default:
        return SB_THUMBTRACK;
    }
}

} // namespace

QWidget* CScrollView::CreateWidget(QWidget* parent) {
    auto* area = new ScrollArea(parent);
    // Each move of a bar is told as its scroll code, and SB_ENDSCROLL once the move is over.
    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        const bool horizontal = bar == area->horizontalScrollBar();
        // Reads sliderPosition because actionTriggered is emitted before the bar's value follows;
        // value() would still give the old position.
        auto tell = [this, bar, horizontal](UINT code) {
            horizontal ? OnHScroll(code, UINT(bar->sliderPosition()), nullptr)
                       : OnVScroll(code, UINT(bar->sliderPosition()), nullptr);
        };
        QObject::connect(bar, &QScrollBar::actionTriggered, area, [bar, tell](int action) {
            // Dragging is told through sliderMoved below; without this return it would be told
            // twice.
            if (action == QAbstractSlider::SliderMove)
                return;
            tell(scrollCode(action));
            // Queued, so that SB_ENDSCROLL arrives after the bar has taken its new value.
            QMetaObject::invokeMethod(
                bar, [tell] { tell(SB_ENDSCROLL); }, Qt::QueuedConnection);
        });
        QObject::connect(bar, &QScrollBar::sliderMoved, area, [tell] { tell(SB_THUMBTRACK); });
        QObject::connect(bar, &QScrollBar::sliderReleased, area, [tell] {
            tell(SB_THUMBPOSITION);
            tell(SB_ENDSCROLL);
        });
    }
    return area;
}

// The viewport is what the view draws on and measures, so client coordinates start inside the
// frame and leave out the bars.
QWidget* CScrollView::GetPaintWidget() const {
    auto* area = qobject_cast<QAbstractScrollArea*>(GetSafeWidget());
    return area ? area->viewport() : GetSafeWidget();
}

// Sizes come in logical units and are kept in device units as well. A page of 0 by 0 becomes a
// tenth of the total and such a line a tenth of the page: a total of 1000 pixels gives a page of
// 100 and a line of 10.
void CScrollView::SetScrollSizes(int mapMode, SIZE total, const SIZE& page, const SIZE& line) {
    m_mapMode = mapMode;
    m_totalLog = total;
    CDC measure;
    measure.SetMapMode(mapMode);
    const auto toDevice = [&measure](SIZE size) {
        POINT corner{size.cx, size.cy};
        measure.LPtoDP(&corner);
        // Mapping modes whose y axis points up give negative device values, while the bars need
        // lengths.
        return CSize(std::abs(int(corner.x)), std::abs(int(corner.y)));
    };
    m_totalDev = toDevice(total);
    m_pageDev = page.cx || page.cy ? toDevice(page) : CSize(m_totalDev.cx / 10, m_totalDev.cy / 10);
    m_lineDev = line.cx || line.cy ? toDevice(line) : CSize(m_pageDev.cx / 10, m_pageDev.cy / 10);
    UpdateBars();
    Invalidate();
}

void CScrollView::OnSize(UINT, int, int) {
    UpdateBars();
}

void CScrollView::UpdateBars() {
    auto* area = qobject_cast<QAbstractScrollArea*>(GetSafeWidget());
    if (!area)
        return;
    const QSize client = area->viewport()->size();
    QScrollBar* h = area->horizontalScrollBar();
    QScrollBar* v = area->verticalScrollBar();
    // A bar ends where the last part of the content is in view: 1000 pixels in a viewport of 300
    // give a range of 0 to 700. Content that fits gives 0, not a negative range.
    h->setRange(0, std::max(0, int(m_totalDev.cx) - client.width()));
    v->setRange(0, std::max(0, int(m_totalDev.cy) - client.height()));
    // Steps of at least 1 keep the bars movable when a tenth of a small size rounds down to 0.
    h->setPageStep(std::max(1, int(m_pageDev.cx)));
    v->setPageStep(std::max(1, int(m_pageDev.cy)));
    h->setSingleStep(std::max(1, int(m_lineDev.cx)));
    v->setSingleStep(std::max(1, int(m_lineDev.cy)));
}

CPoint CScrollView::GetScrollPosition() const {
    auto* area = qobject_cast<QAbstractScrollArea*>(GetSafeWidget());
    if (!area)
        return CPoint();
    // Converted to logical units, unlike GetScrollLimit, which answers in device pixels.
    POINT device{area->horizontalScrollBar()->value(), area->verticalScrollBar()->value()};
    CDC measure;
    measure.SetMapMode(m_mapMode);
    measure.DPtoLP(&device);
    return CPoint(device);
}

int CScrollView::GetScrollLimit(int bar) const {
    auto* area = qobject_cast<QAbstractScrollArea*>(GetSafeWidget());
    if (!area)
        return 0;
    return bar == SB_VERT ? area->verticalScrollBar()->maximum() : area->horizontalScrollBar()->maximum();
}

void CScrollView::ScrollToPosition(POINT position) {
    auto* area = qobject_cast<QAbstractScrollArea*>(GetSafeWidget());
    if (!area)
        return;
    CDC measure;
    measure.SetMapMode(m_mapMode);
    measure.LPtoDP(&position);
    // The sign is dropped for the same reason as in SetScrollSizes; the bar itself clamps a
    // position beyond its range.
    area->horizontalScrollBar()->setValue(std::abs(int(position.x)));
    area->verticalScrollBar()->setValue(std::abs(int(position.y)));
    Invalidate();
}

void CScrollView::OnHScroll(UINT code, UINT, CWnd*) {
    // The end of a scroll moves nothing, so it needs no redraw.
    if (code != SB_ENDSCROLL)
        Invalidate();
}

void CScrollView::OnVScroll(UINT code, UINT, CWnd*) {
    if (code != SB_ENDSCROLL)
        Invalidate();
}

void CScrollView::OnPrepareDC(CDC* dc) {
    dc->SetMapMode(m_mapMode);
    auto* area = qobject_cast<QAbstractScrollArea*>(GetSafeWidget());
    // Negative, because content moves against the bar: scrolled down by 50, a point at device
    // height 60 appears at 10.
    if (area)
        dc->SetViewportOrg(-area->horizontalScrollBar()->value(), -area->verticalScrollBar()->value());
}
