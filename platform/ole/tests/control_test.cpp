// The framework seen from a container: a sample control embedded in the test container, driven through its
// interfaces, its window and its persistence.
#include "corvane/com/runtime.h"
#include "corvane/ole/control.h"
#include "corvane/testing/ole_container.h"
#include "corvane/testing/scripted_runner.h"
#include "corvane/ui/dc.h"
#include "corvane/ui/property_sheet.h"
#include "sample_control.h"

#include <QImage>
#include <QTabBar>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using corvane::ComPtr;
using corvane::Variant;
using corvane::testing::EmbeddedControl;
using corvane::testing::TestContainer;

// Checks the framework through the interfaces a container uses, and looks into the SampleControl
// behind them only for effects that no interface reports, such as how often a verb handler ran.
// Each test gets its own container and class registrations. NewControl creates and initialises a
// control, which the test then changes, activates, draws or saves. Tests that load a control call
// container.Create directly, because there Load takes the place of InitNew.
class ControlFramework : public ::testing::Test {
protected:
    EmbeddedControl& NewControl() {
        HRESULT hr = E_FAIL;
        EmbeddedControl* control = container.Create(kSampleClass, &hr);
        EXPECT_EQ(hr, S_OK);
        // A persistent object must be initialised or loaded before use; InitNew starts it from its
        // defaults.
        EXPECT_EQ(control->As<IPersistStreamInit>()->InitNew(), S_OK);
        return *control;
    }
    // The object behind the control's interfaces (this process made it).
    static SampleControl& Sample(EmbeddedControl& control) {
        // Neither cast is checked: the control must be a SampleControl, and its IOleObject the
        // framework's own nested object rather than a proxy.
        return static_cast<SampleControl&>(
            static_cast<COleControl::XOleObject*>(control.Object())->GetOwner());
    }

    TestContainer container;
    // Declared last, so destroyed first: the classes are revoked before the container goes.
    SampleClasses classes;
};

TEST_F(ControlFramework, MembersByNameInAnyCaseAndTheStockProperties) {
    EmbeddedControl& control = NewControl();
    // Starts at 9 so that the 0 below proves the call wrote it.
    UINT infos = 9;
    EXPECT_EQ(control.As<IDispatch>()->GetTypeInfoCount(&infos), S_OK);
    EXPECT_EQ(infos, 0u);
    EXPECT_EQ(control.IdOf(u"count"), kCountId);
    EXPECT_EQ(control.IdOf(u"ANSWER"), kAnswerId);
    // Count and Answer stand in the sample's own table, but ForeColor and BorderStyle do not, so
    // finding them shows that the lookup goes on to the framework's stock properties.
    EXPECT_EQ(control.IdOf(u"forecolor"), DISPID_FORECOLOR);
    EXPECT_EQ(control.IdOf(u"BorderStyle"), DISPID_BORDERSTYLE);
    EXPECT_EQ(control.IdOf(u"Nothing"), DISPID_UNKNOWN);
    ComPtr<IDispatch> primary;
    // The control answers for its own dispatch interface id, the first one its constructor passes
    // to InitializeIIDs.
    EXPECT_EQ(control.Object()->QueryInterface(kSampleDispatch, primary.putVoid()), S_OK);

    Variant answer;
    EXPECT_EQ(control.Call(kAnswerId, {}, &answer), S_OK);
    EXPECT_EQ(answer->lVal, 42);
    Variant back;
    EXPECT_EQ(control.Get(DISPID_BACKCOLOR, back), S_OK);
    // The set top bit marks a system colour given by index instead of an RGB value. The cast is
    // needed because lVal is signed.
    EXPECT_EQ(DWORD(back->lVal), 0x80000005u) << "the window's colour";

    // IsDirty answers S_FALSE for unchanged and S_OK for changed, so both are success codes and
    // must be compared exactly.
    EXPECT_EQ(control.As<IPersistStreamInit>()->IsDirty(), S_FALSE);
    EXPECT_EQ(control.Put(DISPID_FORECOLOR, Variant(LONG(0x0000FF))), S_OK);
    EXPECT_EQ(control.Put(DISPID_BORDERSTYLE, Variant(LONG(1))), S_OK);
    Variant fore, border;
    control.Get(DISPID_FORECOLOR, fore);
    control.Get(DISPID_BORDERSTYLE, border);
    EXPECT_EQ(fore->lVal, 0xFF);
    // Put as a LONG, the value comes back as VT_I2: the property keeps its own type.
    EXPECT_EQ(border->vt, VT_I2);
    EXPECT_EQ(border->iVal, 1);
    EXPECT_EQ(control.As<IPersistStreamInit>()->IsDirty(), S_OK);
    EXPECT_EQ(control.Call(77, {}), DISP_E_MEMBERNOTFOUND);
}

TEST_F(ControlFramework, VerbsFromTheControlsTableBeforeTheStandardOnes) {
    EmbeddedControl& control = NewControl();
    ComPtr<IEnumOLEVERB> verbs;
    ASSERT_EQ(control.Object()->EnumVerbs(verbs.put()), S_OK);
    OLEVERB verb{};
    ULONG fetched = 0;
    ASSERT_EQ(verbs->Next(1, &verb, &fetched), S_OK);
    // The sample's map lists its show verb first but gives it string id 0, so the enumeration
    // passes over it and starts with the hello verb.
    EXPECT_EQ(verb.lVerb, kHelloVerb);
    EXPECT_EQ(std::u16string(verb.lpszVerbName), u"Say hello");
    EXPECT_EQ(verb.grfAttribs, OLEVERBATTRIB_ONCONTAINERMENU);
    // The caller owns the name and frees it with the task allocator.
    CoTaskMemFree(verb.lpszVerbName);
    EXPECT_EQ(verbs->Next(1, &verb, &fetched), S_FALSE) << "a verb without a name is not listed";

    EXPECT_EQ(control.DoVerb(kHelloVerb), S_OK);
    EXPECT_EQ(Sample(control).hellos, 1);
    EXPECT_EQ(Sample(control).helloParent, container.WindowHandle());
    EXPECT_EQ(control.DoVerb(OLEIVERB_SHOW), S_OK);
    EXPECT_EQ(Sample(control).shown.size(), 1u);
    EXPECT_FALSE(control.Site().InPlaceActive()) << "the control's own show verb replaced the framework's";
    // An unknown positive verb gets a success code that says it was not valid, while an unknown
    // negative one, from the range OLE keeps for itself, is an error.
    EXPECT_EQ(control.DoVerb(9), OLEOBJ_S_INVALIDVERB);
    EXPECT_EQ(control.DoVerb(-42), E_NOTIMPL);
}

TEST_F(ControlFramework, InPlaceTheWindowIsAChildOfTheContainersAtTheSitesRectangle) {
    EmbeddedControl& control = NewControl();
    // Creating the control makes no window; activation does.
    EXPECT_EQ(control.Widget(), nullptr);
    ASSERT_EQ(control.Activate(), S_OK);
    QWidget* widget = control.Widget();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget(), container.WindowWidget());
    EXPECT_EQ(widget->geometry(), QRect(10, 10, 100, 50));
    EXPECT_TRUE(control.Site().InPlaceActive());
    EXPECT_TRUE(Sample(control).IsInPlaceActive());

    // A RECT holds edges and a QRect holds a size: 60 - 20 gives the width 40 and 50 - 30 the
    // height 20 checked below.
    const RECT moved{20, 30, 60, 50};
    EXPECT_EQ(control.As<IOleInPlaceObject>()->SetObjectRects(&moved, &moved), S_OK);
    EXPECT_EQ(widget->geometry(), QRect(20, 30, 40, 20));
    EXPECT_EQ(control.As<IOleInPlaceObject>()->InPlaceDeactivate(), S_OK);
    EXPECT_FALSE(control.Site().InPlaceActive());
    // Deactivation leaves the control without a window, so `widget` is not used past this point.
    EXPECT_EQ(control.Widget(), nullptr);
}

TEST_F(ControlFramework, ClickAndDoubleClickReachTheContainersSink) {
    EmbeddedControl& control = NewControl();
    // The sink is connected before the first click, or that click would go unrecorded.
    ASSERT_EQ(control.ConnectEvents(kSampleEvents), S_OK);
    ASSERT_EQ(control.Activate(), S_OK);
    control.Click(POINT{5, 5});
    EXPECT_EQ(control.Events(), std::vector<DISPID>{DISPID_CLICK});
    control.DoubleClick(POINT{5, 5});
    // The list keeps growing: the first click is still in it, and the double click adds a click
    // and then its own event.
    EXPECT_EQ(control.Events(), (std::vector<DISPID>{DISPID_CLICK, DISPID_CLICK, DISPID_DBLCLICK}));

    ComPtr<IConnectionPointContainer> points = control.As<IConnectionPointContainer>();
    ComPtr<IConnectionPoint> none;
    // This is the id of the control's dispatch interface, not of its events, so there is no
    // connection point for it.
    EXPECT_EQ(points->FindConnectionPoint(kSampleDispatch, none.put()), CONNECT_E_NOCONNECTION);
}

TEST_F(ControlFramework, DrawsIntoTheContainersContext) {
    EmbeddedControl& control = NewControl();
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc(&image);
    // Covers x 10 to 30 and y 5 to 15 of the 40 by 20 image. The pixel at (12, 7) lies inside and
    // takes the sample's blue; (2, 2) lies outside and must stay white.
    const RECT bounds{10, 5, 30, 15};
    ASSERT_EQ(control.As<IViewObject>()->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, &dc, &bounds,
                                              nullptr, nullptr, 0),
              S_OK);
    EXPECT_EQ(image.pixelColor(12, 7), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(2, 2), QColor(255, 255, 255));
    EXPECT_EQ(control.As<IViewObject>()->Draw(DVASPECT_ICON, -1, nullptr, nullptr, nullptr, &dc, &bounds,
                                              nullptr, nullptr, 0),
              DV_E_DVASPECT);
}

// The properties saved through one medium come back in a fresh control.
TEST_F(ControlFramework, PropertiesTravelThroughAStorageAStreamAndABag) {
    EmbeddedControl& source = NewControl();
    // Differs from the default of 7, so a 31 read back can only have come from the saved data.
    source.Put(kCountId, Variant(LONG(31)));
    source.Put(DISPID_FORECOLOR, Variant(LONG(0x123456)));

    ComPtr<IStorage> storage;
    ASSERT_EQ(
        StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, storage.put()),
        S_OK);
    ASSERT_EQ(source.As<IPersistStorage>()->Save(storage.get(), TRUE), S_OK);
    ComPtr<IStream> stream;
    EXPECT_EQ(
        storage->OpenStream(u"ControlProperties", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put()),
        S_OK);
    // Opened for exclusive use, the stream has to be closed before Load can open it again.
    stream.reset();
    EmbeddedControl& fromStorage = *container.Create(kSampleClass);
    ASSERT_EQ(fromStorage.As<IPersistStorage>()->Load(storage.get()), S_OK);
    Variant count, fore;
    fromStorage.Get(kCountId, count);
    fromStorage.Get(DISPID_FORECOLOR, fore);
    EXPECT_EQ(count->lVal, 31);
    EXPECT_EQ(fore->lVal, 0x123456);

    // A stream holds the container's own bytes after the control's; loading reads only its own.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
    // TRUE asks the control to clear its changed mark once saved, which the next line checks.
    ASSERT_EQ(source.As<IPersistStreamInit>()->Save(stream.get(), TRUE), S_OK);
    EXPECT_EQ(source.As<IPersistStreamInit>()->IsDirty(), S_FALSE);
    const char tail[] = "container";
    stream->Write(tail, sizeof tail, nullptr);
    // Load reads from the current position, so the stream is rewound first.
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    EmbeddedControl& fromStream = *container.Create(kSampleClass);
    ASSERT_EQ(fromStream.As<IPersistStreamInit>()->Load(stream.get()), S_OK);
    // The tail was written with its terminator, so these bytes compare as a complete string.
    char after[sizeof tail] = {};
    stream->Read(after, sizeof after, nullptr);
    EXPECT_STREQ(after, "container");
    fromStream.Get(kCountId, count);
    EXPECT_EQ(count->lVal, 31);

    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(corvane::createMemoryPropertyBag(bag.put()), S_OK);
    // The last argument, FALSE, asks for changed properties only. BorderStyle was never set on
    // this control, so the bag must not hold it.
    ASSERT_EQ(source.As<IPersistPropertyBag>()->Save(bag.get(), TRUE, FALSE), S_OK);
    Variant absent;
    EXPECT_EQ(bag->Read(u"BorderStyle", absent.get(), nullptr), E_INVALIDARG) << "defaults stay out of a bag";
    EmbeddedControl& fromBag = *container.Create(kSampleClass);
    ASSERT_EQ(fromBag.As<IPersistPropertyBag>()->Load(bag.get(), nullptr), S_OK);
    fromBag.Get(kCountId, count);
    EXPECT_EQ(count->lVal, 31);
}

// An HTML page writes its parameters as text; what does not convert takes the default.
TEST_F(ControlFramework, BagTextsConvertAndBadValuesTakeTheirDefault) {
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(corvane::createMemoryPropertyBag(bag.put()), S_OK);
    // "12" converts to the number 12, but "blue" is no number, so ForeColor falls back to the
    // default checked below while Load still succeeds.
    Variant count(u"12"), fore(u"blue");
    bag->Write(u"Count", count.get());
    bag->Write(u"ForeColor", fore.get());
    EmbeddedControl& control = *container.Create(kSampleClass);
    ASSERT_EQ(control.As<IPersistPropertyBag>()->Load(bag.get(), nullptr), S_OK);
    Variant read;
    control.Get(kCountId, read);
    EXPECT_EQ(read->lVal, 12);
    control.Get(DISPID_FORECOLOR, read);
    EXPECT_EQ(DWORD(read->lVal), 0x80000008u);
    EXPECT_EQ(control.As<IPersistPropertyBag>()->Load(nullptr, nullptr), E_POINTER);
}

TEST_F(ControlFramework, DataIsRenderedForTheScreenOnly) {
    EmbeddedControl& control = NewControl();
    control.Put(kCountId, Variant(LONG(5)));
    ComPtr<IDataObject> data = control.As<IDataObject>();
    FORMATETC format{COleControl::PropertiesFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    ASSERT_EQ(data->GetData(&format, &medium), S_OK);
    corvane::ole::PropertySet set;
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(medium.hGlobal));
    EXPECT_EQ(corvane::ole::ReadPropertySet({bytes, GlobalSize(medium.hGlobal)}, set), S_OK);
    // Unlocked before ReleaseStgMedium frees the memory. The set is still read afterwards, so it
    // must hold copies of its values.
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    ASSERT_NE(set.Find("count"), nullptr);
    EXPECT_EQ(set.Find("count")->value, 5);

    DVTARGETDEVICE printer{sizeof(DVTARGETDEVICE), 0, 0, 0, 0, {0}};
    // A target device asks for rendering suited to that device. GetData and QueryGetData must
    // refuse it alike, or a container would be promised data it cannot get.
    format.ptd = &printer;
    EXPECT_EQ(data->GetData(&format, &medium), DV_E_FORMATETC);
    EXPECT_EQ(data->QueryGetData(&format), DV_E_FORMATETC);
}

TEST_F(ControlFramework, ThePropertiesVerbShowsTheControlsPagesInAFrame) {
    EmbeddedControl& control = NewControl();
    corvane::testing::ScriptedRunner runner;
    // Set up before DoVerb, which brings the dialog up. The tab's "Look" is the sample's string 3,
    // named by the page's constructor.
    runner.ExpectDialog("Sample Properties", [](corvane::testing::ScriptedDialog& frame) {
        auto& sheet = static_cast<CPropertySheet&>(frame.Dialog());
        ASSERT_EQ(sheet.GetPageCount(), 1);
        EXPECT_EQ(qobject_cast<QTabBar*>(sheet.GetTabControl()->GetSafeWidget())->tabText(0).toStdString(),
                  "Look");
        EXPECT_EQ(frame.Text(400), "Nothing to set") << "the page's own dialog is inside the frame";
        frame.Click(IDOK);
    });
    EXPECT_EQ(control.DoVerb(OLEIVERB_PROPERTIES), S_OK);
    // Fails if the expected dialog never appeared, in which case the checks inside the handler
    // would not have run.
    EXPECT_TRUE(runner.Done());
}

TEST_F(ControlFramework, AControlLeavingItsSiteLeavesItsWindow) {
    EmbeddedControl& control = NewControl();
    ASSERT_EQ(control.Activate(), S_OK);
    ComPtr<IOleClientSite> site;
    EXPECT_EQ(control.Object()->GetClientSite(site.put()), S_OK);
    EXPECT_EQ(site.get(), static_cast<IOleClientSite*>(&control.Site()));
    // Setting Count marks the control as changed; without that, OLECLOSE_SAVEIFDIRTY would have
    // nothing to save and the site would see no request.
    control.Put(kCountId, Variant(LONG(1)));
    EXPECT_EQ(control.Object()->Close(OLECLOSE_SAVEIFDIRTY), S_OK);
    EXPECT_EQ(control.Site().SaveRequests(), 1);
    EXPECT_FALSE(control.Site().InPlaceActive());
    EXPECT_EQ(control.Object()->SetClientSite(nullptr), S_OK);
    // Having no site is not an error: the call succeeds and gives null.
    EXPECT_EQ(control.Object()->GetClientSite(site.put()), S_OK);
    EXPECT_EQ(site.get(), nullptr);
}

} // namespace
