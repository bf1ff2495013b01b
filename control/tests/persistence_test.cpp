// The control kept in its container's document: a storage holds the inkmark's records ("AmbrelStream") and
// the framework's properties ("ControlProperties"), an HTML page's bag the same, a stream the properties
// alone; inkmark files are opened on the control; Excel 97 workbooks are refused.
#include "control_fixture.h"
#include "corvane/base/text.h"
#include "corvane/control/vexel_ids.h"
#include "program.h"

#include <filesystem>

namespace vexel::testing {
namespace {

using corvane::services::testing::runProgram;

// The streams of a compound file as an independent reader lists them, and the record count at the start of
// "AmbrelStream".
std::string listedByOlefile(const std::string& path) {
    const char* script = R"(
import olefile, struct, sys
ole = olefile.OleFileIO(sys.argv[1])
print(sorted('/'.join(entry) for entry in ole.listdir()))
print(struct.unpack('<I', ole.openstream('AmbrelStream').read(4))[0])
)";
    const auto run = runProgram({"/usr/bin/python3", "-c", script, path});
    EXPECT_EQ(run.exitCode, 0) << "python3-olefile is needed";
    return run.output;
}

std::string newFilePath(const char* name) {
    return (std::filesystem::temp_directory_path() / name).string();
}

// Saves the control into a new compound file at `path`.
void saveIntoFile(EmbeddedControl& control, const std::string& path) {
    ComPtr<IStorage> storage;
    const std::u16string wide = corvane::utf8ToWide(path);
    ASSERT_EQ(
        StgCreateDocfile(wide.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, storage.put()),
        S_OK);
    ASSERT_EQ(control.As<IPersistStorage>()->Save(storage.get(), TRUE), S_OK);
    ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
}

LONG objectId(const EmbeddedControl& control) {
    Variant id;
    EXPECT_EQ(control.Get(dispidObjectID, id), S_OK);
    return id->lVal;
}

// A control holding the inkmark of a sample file.
EmbeddedControl& holding(EmbeddedControl& control, const char* sample) {
    const std::u16string path = corvane::utf8ToWide(std::string(CORVANE_INKMARK_SAMPLES) + "/" + sample);
    EXPECT_EQ(control.As<IPersistFile>()->Load(path.c_str(), 0), S_OK) << sample;
    return control;
}

TEST_F(ControlTest, AStorageHoldsTheRecordsAndTheProperties) {
    struct Case {
        const char* what;
        const char* sample; // none: no inkmark
        bool named;
        int records;
    };
    const Case cases[] = {
        {"no inkmark: the holder's record alone", nullptr, true, 1},
        {"an inkmark not yet named by its container", "plain.dmk", false, 10},
        {"named: one more, the document's identifiers", "plain.dmk", true, 11},
        {"an X509 signer: one more, its list", "x509_signer.dmk", true, 12},
    };
    int file = 0;
    for (const Case& c : cases) {
        EmbeddedControl& control = Insert();
        if (c.sample)
            holding(control, c.sample);
        if (c.named)
            control.SetHostNames(u"App", u"Doc" + std::u16string(1, char16_t(u'0' + file)));
        const std::string path = newFilePath(("saved" + std::to_string(++file) + ".doc").c_str());
        saveIntoFile(control, path);
        EXPECT_EQ(listedByOlefile(path),
                  "['AmbrelStream', 'ControlProperties']\n" + std::to_string(c.records) + "\n")
            << c.what;
    }
}

TEST_F(ControlTest, AFreshControlLoadsTheSavedInkmark) {
    EmbeddedControl& named = holding(Insert(), "plain.dmk");
    named.SetHostNames(u"App", u"Doc");
    const LONG id = objectId(named);
    EXPECT_GT(id, 0x10000000) << "the load time became the inkmark's identifier";
    named.Put(DISPID_FORECOLOR, Variant(LONG(0x00ABCDEF)));
    const std::string path = newFilePath("named.doc");
    saveIntoFile(named, path);

    ComPtr<IStorage> storage;
    const std::u16string wide = corvane::utf8ToWide(path);
    ASSERT_EQ(
        StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, storage.put()),
        S_OK);
    EmbeddedControl& loaded = *Container().Create(CLSID_Vexel);
    ASSERT_EQ(loaded.As<IPersistStorage>()->Load(storage.get()), S_OK);
    EXPECT_EQ(objectId(loaded), id);
    Variant value;
    loaded.Get(dispidSigned, value);
    EXPECT_FALSE(value->boolVal) << "opened from a file, the inkmark is unsigned";
    loaded.Get(DISPID_FORECOLOR, value);
    EXPECT_EQ(value->lVal, 0x00ABCDEF);
}

TEST_F(ControlTest, ABagAndAStreamTravelToAFreshControl) {
    EmbeddedControl& source = holding(Insert(), "plain.dmk");
    source.SetHostNames(u"App", u"Page");
    source.Put(DISPID_BORDERSTYLE, Variant(LONG(1)));
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(corvane::createMemoryPropertyBag(bag.put()), S_OK);
    ASSERT_EQ(source.As<IPersistPropertyBag>()->Save(bag.get(), TRUE, FALSE), S_OK);
    EmbeddedControl& fromBag = *Container().Create(CLSID_Vexel);
    corvane::testing::ScriptedRunner runner; // the page's moniker is there: no message
    ASSERT_EQ(fromBag.As<IPersistPropertyBag>()->Load(bag.get(), nullptr), S_OK);
    EXPECT_EQ(objectId(fromBag), objectId(source));
    Variant border;
    fromBag.Get(DISPID_BORDERSTYLE, border);
    EXPECT_EQ(border->iVal, 1);

    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
    ASSERT_EQ(source.As<IPersistStreamInit>()->Save(stream.get(), TRUE), S_OK);
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    EmbeddedControl& fromStream = *Container().Create(CLSID_Vexel);
    ASSERT_EQ(fromStream.As<IPersistStreamInit>()->Load(stream.get()), S_OK);
    fromStream.Get(DISPID_BORDERSTYLE, border);
    EXPECT_EQ(border->iVal, 1);
    EXPECT_EQ(objectId(fromStream), 0) << "a stream carries the properties, not the inkmark";
}

// Two HTML pages in one process: each control keeps its own page's moniker, a skipped request is skipped by
// that control alone, and the moniker goes with its control.
TEST_F(InProcessTest, EachPageKeepsItsOwnMoniker) {
    // An empty bag: the page holds no inkmark, and what the storage service answers for that does not
    // matter here, only the properties' exchange that runs before it.
    auto loadFromBag = [](EmbeddedControl& control) {
        ComPtr<IPropertyBag> bag;
        ASSERT_EQ(corvane::createMemoryPropertyBag(bag.put()), S_OK);
        control.As<IPersistPropertyBag>()->Load(bag.get(), nullptr);
    };
    ComPtr<IMoniker> otherPage;
    {
        TestContainer other;
        otherPage = ComPtr<IMoniker>(other.DocumentMoniker());
        corvane::testing::ScriptedRunner runner; // every page offers its moniker: no message
        EmbeddedControl& here = *Container().Create(CLSID_Vexel);
        EmbeddedControl& there = *other.Create(CLSID_Vexel);
        CVexelCtrl& skipping = InProcessControls::Of(*other.Create(CLSID_Vexel));
        skipping.SkipNextMonikerRequest(); // this control's mark, none of the others'
        loadFromBag(here);
        loadFromBag(there);
        EXPECT_EQ(InProcessControls::Of(here).GetContainerMoniker(), Container().DocumentMoniker());
        EXPECT_EQ(InProcessControls::Of(there).GetContainerMoniker(), other.DocumentMoniker());

        EmbeddedControl& skipped = *other.Create(CLSID_Vexel);
        InProcessControls::Of(skipped).SkipNextMonikerRequest();
        loadFromBag(skipped);
        EXPECT_EQ(InProcessControls::Of(skipped).GetContainerMoniker(), nullptr);
        loadFromBag(skipped);
        EXPECT_EQ(InProcessControls::Of(skipped).GetContainerMoniker(), other.DocumentMoniker())
            << "only the one request after the mark is skipped";
        EXPECT_TRUE(runner.Done());
    }
    otherPage->AddRef();
    EXPECT_EQ(otherPage->Release(), 1u) << "the page's controls let go of its moniker";
}

TEST_F(InProcessTest, AMissingInkmarkFileIsRefusedWithoutAnIdentifier) {
    EmbeddedControl& control = Insert();
    corvane::testing::ScriptedRunner runner;
    runner.ExpectMessageBox([](const corvane::ui::MessageBoxRequest& request) {
        EXPECT_EQ(request.caption, "Corvane Inkmark");
        EXPECT_NE(request.text.find("Inkmark data"), std::string::npos) << request.text;
        return IDOK;
    });
    const std::u16string missing = corvane::utf8ToWide(newFilePath("missing.dmk"));
    EXPECT_EQ(control.As<IPersistFile>()->Load(missing.c_str(), 0), E_FAIL);
    EXPECT_EQ(InProcessControls::Of(control).Holder().TakeFileLoadedFlag(), 0u);
    EXPECT_TRUE(runner.Done());
    LPOLESTR current = nullptr;
    EXPECT_EQ(control.As<IPersistFile>()->GetCurFile(&current), E_FAIL);
    EXPECT_EQ(control.As<IPersistFile>()->Save(missing.c_str(), TRUE), E_FAIL);
}

TEST_F(ControlTest, DataIsTakenInAnyFormatAndRenderedAsForTheScreen) {
    EmbeddedControl& control = Insert();
    ComPtr<IDataObject> data = control.As<IDataObject>();
    FORMATETC notes{CLIPFORMAT(RegisterClipboardFormatA("NotesDocInfo")), nullptr, DVASPECT_CONTENT, -1,
                    TYMED_HGLOBAL};
    STGMEDIUM given{};
    given.tymed = TYMED_HGLOBAL;
    given.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_EQ(data->SetData(&notes, &given, TRUE), S_OK);
    EXPECT_EQ(given.tymed, TYMED_NULL) << "the medium was released";
    FORMATETC other{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(data->SetData(&other, nullptr, FALSE), S_OK);

    DVTARGETDEVICE printer{sizeof(DVTARGETDEVICE), 0, 0, 0, 0, {0}};
    FORMATETC properties{COleControl::PropertiesFormat(), &printer, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM rendered{};
    EXPECT_EQ(data->GetData(&properties, &rendered), S_OK);
    ReleaseStgMedium(&rendered);
}

TEST_F(ControlTest, AnExcel97WorkbookIsRefusedOnce) {
    UseContainer(CLSID_Excel97Sheet);
    corvane::testing::ScriptedRunner runner;
    runner.ExpectMessageBox(
        "This object can not be inserted into Excel97 document.\nPlease choose Corvane for Excel 97");
    HRESULT hr = S_OK;
    EXPECT_EQ(Container().Create(CLSID_Vexel, &hr), nullptr);
    EXPECT_EQ(hr, E_UNEXPECTED);
    EXPECT_TRUE(runner.Done());
}

// A site given back (none) goes to the framework unchecked, so the framework lets go of the one it had.
TEST_F(ControlTest, LeavingTheSiteIsNeverRefused) {
    EmbeddedControl& control = Insert();
    corvane::testing::ScriptedRunner runner; // no message expected
    EXPECT_EQ(control.Object()->SetClientSite(nullptr), S_OK);
    ComPtr<IOleClientSite> site;
    control.Object()->GetClientSite(site.put());
    EXPECT_EQ(site.get(), nullptr);
}

} // namespace
} // namespace vexel::testing
