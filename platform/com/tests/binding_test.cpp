// Property bags, monikers, bind contexts, the running object table, the free-threaded marshaler and
// data-transfer media.
#include "corvane/base/registry_text.h"
#include "corvane/base/text.h"
#include "corvane/com/dataobject.h"
#include "corvane/com/marshal.h"
#include "corvane/com/moniker.h"
#include "corvane/com/object.h"
#include "corvane/com/runtime.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

using corvane::ComPtr;
using corvane::Variant;

// The name is allocated by the moniker with the task allocator, and the caller has to free it, so
// it is copied into a string first.
std::string displayName(IMoniker* moniker) {
    LPOLESTR name = nullptr;
    EXPECT_EQ(moniker->GetDisplayName(nullptr, nullptr, &name), S_OK);
    std::string text = corvane::wideToUtf8(name);
    CoTaskMemFree(name);
    return text;
}

TEST(PropertyBag, ValuesByNameConvertedToTheTypeAskedFor) {
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(corvane::createMemoryPropertyBag(bag.put()), S_OK);
    Variant length(LONG(1024));
    ASSERT_EQ(bag->Write(u"hexBuffLength", length.get()), S_OK);
    Variant chunk(u"a3");
    ASSERT_EQ(bag->Write(u"hex0", chunk.get()), S_OK);

    Variant read;
    // The type set before Read says which type is wanted; the bag converts the stored value to it.
    read->vt = VT_I4;
    ASSERT_EQ(bag->Read(u"HEXBUFFLENGTH", read.get(), nullptr), S_OK);
    EXPECT_EQ(read->lVal, 1024);
    Variant asText;
    asText->vt = VT_BSTR;
    ASSERT_EQ(bag->Read(u"hexBuffLength", asText.get(), nullptr), S_OK);
    EXPECT_EQ(corvane::wideToUtf8(asText->bstrVal), "1024");
    Variant missing;
    // A name that was never written is reported as an error and not as an empty value.
    EXPECT_EQ(bag->Read(u"lastHex", missing.get(), nullptr), E_INVALIDARG);
    Variant notNumber;
    notNumber->vt = VT_I4;
    // "a3" is stored as a text and cannot be read as a number, so the conversion's own error comes
    // through.
    EXPECT_EQ(bag->Read(u"hex0", notNumber.get(), nullptr), DISP_E_TYPEMISMATCH);
}

// A running object: something to register and find again.
struct Document : corvane::ComObject<IPersist> {
    // The class id is an arbitrary fixed value; the tests compare the object's pointers, not its
    // class.
    HRESULT GetClassID(CLSID* clsid) override {
        *clsid = CLSID{0xABCDEF01, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
        return S_OK;
    }
};

TEST(RunningObjectTable, ItemMonikersFindTheirObjects) {
    ComPtr<IPersist> document;
    ASSERT_EQ((corvane::makeObject<IPersist, Document>(document)), S_OK);
    ComPtr<IMoniker> moniker, sameIgnoringCase, other;
    ASSERT_EQ(CreateItemMoniker(u"!", u"Excel.Book1.Corva5F3A", moniker.put()), S_OK);
    EXPECT_EQ(displayName(moniker.get()), "!Excel.Book1.Corva5F3A");
    // Two more monikers, one differing from the first in case alone and one naming another item,
    // to be tried against the same registration.
    CreateItemMoniker(u"!", u"EXCEL.book1.corva5f3a", sameIgnoringCase.put());
    CreateItemMoniker(u"!", u"Excel.Book2.Corva5F3A", other.put());
    EXPECT_EQ(moniker->IsEqual(sameIgnoringCase.get()), S_OK);
    // S_FALSE is a success code, so the exact value has to be compared; a SUCCEEDED check would
    // accept both answers.
    EXPECT_EQ(moniker->IsEqual(other.get()), S_FALSE);

    ComPtr<IRunningObjectTable> table;
    ASSERT_EQ(GetRunningObjectTable(0, table.put()), S_OK);
    // The cookie stands for this one registration and is needed to revoke it.
    DWORD cookie = 0;
    ASSERT_EQ(table->Register(0, document.get(), moniker.get(), &cookie), S_OK);
    EXPECT_EQ(table->IsRunning(sameIgnoringCase.get()), S_OK);
    EXPECT_EQ(table->IsRunning(other.get()), S_FALSE);
    ComPtr<IUnknown> found;
    // The lookup uses a different moniker object, so the table must compare monikers by what they
    // name and not by their address.
    ASSERT_EQ(table->GetObject(sameIgnoringCase.get(), found.put()), S_OK);
    ComPtr<IPersist> persist;
    ASSERT_EQ(found.as(persist), S_OK);
    EXPECT_EQ(persist.get(), document.get());
    ComPtr<IPersist> bound;
    // With no moniker to its left, an item moniker finds its object through the running object
    // table, so an item that was not registered cannot be bound.
    ASSERT_EQ(other->BindToObject(nullptr, nullptr, IID_IPersist, bound.putVoid()), MK_E_NOOBJECT);
    ASSERT_EQ(sameIgnoringCase->BindToObject(nullptr, nullptr, IID_IPersist, bound.putVoid()), S_OK);

    ComPtr<IEnumMoniker> running;
    ASSERT_EQ(table->EnumRunning(running.put()), S_OK);
    std::vector<std::string> names;
    IMoniker* next = nullptr;
    // Next hands over a reference with each moniker, which is released before the next round. The
    // loop ends when Next returns something other than S_OK.
    while (running->Next(1, &next, nullptr) == S_OK) {
        names.push_back(displayName(next));
        next->Release();
    }
    EXPECT_EQ(names, std::vector<std::string>{"!Excel.Book1.Corva5F3A"});

    DWORD second = 0;
    // Registering an equal moniker again still succeeds, with a code that says so, and gets a
    // cookie of its own. Both registrations have to be revoked before the object is gone from the
    // table.
    EXPECT_EQ(table->Register(0, document.get(), sameIgnoringCase.get(), &second),
              MK_S_MONIKERALREADYREGISTERED);
    EXPECT_EQ(table->Revoke(second), S_OK);
    EXPECT_EQ(table->Revoke(cookie), S_OK);
    // A cookie works once; revoking it again is an invalid argument.
    EXPECT_EQ(table->Revoke(cookie), E_INVALIDARG);
    EXPECT_EQ(table->GetObject(moniker.get(), found.put()), MK_E_UNAVAILABLE);
}

TEST(RunningObjectTable, ActiveObjectsByClass) {
    const CLSID application{0x00024500, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    ComPtr<IUnknown> found;
    // Nothing has been registered for this class yet, so the success further down must come from
    // the registration in between.
    EXPECT_EQ(GetActiveObject(application, nullptr, found.put()), MK_E_UNAVAILABLE);
    ComPtr<IPersist> document;
    ASSERT_EQ((corvane::makeObject<IPersist, Document>(document)), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(RegisterActiveObject(document.get(), application, ACTIVEOBJECT_STRONG, &cookie), S_OK);
    ASSERT_EQ(GetActiveObject(application, nullptr, found.put()), S_OK);
    // COM guarantees the same pointer for one object only when asked for IUnknown, so both sides
    // are brought to it before they are compared.
    ComPtr<IUnknown> identity, foundIdentity;
    document.as(identity);
    found.as(foundIdentity);
    EXPECT_EQ(foundIdentity.get(), identity.get());
    // Withdrawn so that the registration does not outlive the test.
    EXPECT_EQ(RevokeActiveObject(cookie, nullptr), S_OK);
}

TEST(FileMoniker, BindsToTheFilesBytesAndStorage) {
    const auto path = std::filesystem::temp_directory_path() / "page.htm";
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the moniker opens it.
    std::ofstream(path) << "<html>page</html>";
    ComPtr<IMoniker> moniker;
    ASSERT_EQ(CreateFileMoniker(corvane::utf8ToWide(path.string()).c_str(), moniker.put()), S_OK);
    EXPECT_EQ(displayName(moniker.get()), path.string());
    ComPtr<IBindCtx> context;
    ASSERT_EQ(CreateBindCtx(0, context.put()), S_OK);
    ComPtr<IStream> stream;
    // Asking for IStream gives the raw bytes of the file, while asking for IStorage below needs a
    // file with the structure of a compound file.
    ASSERT_EQ(moniker->BindToStorage(context.get(), nullptr, IID_IStream, stream.putVoid()), S_OK);
    char buffer[64] = {};
    ULONG read = 0;
    stream->Read(buffer, sizeof buffer, &read);
    // The string is built from the number of bytes read, so the rest of the buffer does not
    // matter.
    EXPECT_EQ(std::string(buffer, read), "<html>page</html>");
    ComPtr<IStorage> storage;
    EXPECT_EQ(moniker->BindToStorage(context.get(), nullptr, IID_IStorage, storage.putVoid()),
              STG_E_FILEALREADYEXISTS); // the page is no compound file
    ComPtr<IMoniker> missing;
    // A moniker is just a name: the missing file shows up when it is bound, not when it is
    // created.
    CreateFileMoniker(u"/nonexistent/page.htm", missing.put());
    EXPECT_EQ(missing->BindToStorage(context.get(), nullptr, IID_IStream, stream.putVoid()),
              STG_E_FILENOTFOUND);
}

TEST(BindContext, HoldsBoundObjectsAndParameters) {
    ComPtr<IBindCtx> context;
    ASSERT_EQ(CreateBindCtx(0, context.put()), S_OK);
    ComPtr<IPersist> document;
    ASSERT_EQ((corvane::makeObject<IPersist, Document>(document)), S_OK);
    // The context takes a reference of its own, which keeps the object alive until
    // ReleaseBoundObjects.
    ASSERT_EQ(context->RegisterObjectBound(document.get()), S_OK);
    EXPECT_EQ(document->AddRef(), 3u); // ours, the context's and this one
    document->Release();
    context->ReleaseBoundObjects();
    // One less than before: the context's reference is gone, and ours and the one just added
    // remain.
    EXPECT_EQ(document->AddRef(), 2u);
    document->Release();
    // The caller states the size of the structure in its first member. The mode starts at 0, so
    // STGM_READWRITE must come from the context.
    BIND_OPTS options{sizeof(BIND_OPTS), 0, 0, 0};
    context->GetBindOptions(&options);
    EXPECT_EQ(options.grfMode, STGM_READWRITE);
}

// An object that aggregates the free-threaded marshaler, as the service objects do.
class FreeThreaded : public corvane::ComObject<IPersist> {
public:
    HRESULT finalConstruct() override {
        // The marshaler is created with this object as its outer one, so queries for other
        // interfaces made through its IMarshal come back here.
        return CoCreateFreeThreadedMarshaler(controllingUnknown(), marshaler_.put());
    }
    HRESULT GetClassID(CLSID* clsid) override {
        *clsid = GUID_NULL;
        return S_OK;
    }

protected:
    HRESULT queryOther(REFIID riid, void** object) override {
        // IMarshal is answered by the marshaler and everything else by the base class, so the pair
        // looks like a single object.
        if (riid == IID_IMarshal)
            return marshaler_->QueryInterface(riid, object);
        return ComObject::queryOther(riid, object);
    }

private:
    // Holds the marshaler's inner IUnknown, which has its own reference count. An IMarshal pointer
    // would count on the outer object, which would then keep itself alive.
    ComPtr<IUnknown> marshaler_;
};

TEST(FreeThreadedMarshaler, AnswersIMarshalForItsOuterObject) {
    ComPtr<IPersist> object;
    ASSERT_EQ((corvane::makeObject<IPersist, FreeThreaded>(object)), S_OK);
    ComPtr<IMarshal> marshal;
    ASSERT_EQ(object.as(marshal), S_OK);
    // Through the marshaler's IMarshal the outer object is reached again, with one identity.
    ComPtr<IPersist> back;
    ASSERT_EQ(marshal.as(back), S_OK);
    EXPECT_EQ(back.get(), object.get());
    ComPtr<IUnknown> identity1, identity2;
    object.as(identity1);
    // Asked for IUnknown, the marshaler's interface must answer with the outer object's pointer,
    // or the two would pass for different objects.
    marshal.as(identity2);
    EXPECT_EQ(identity1.get(), identity2.get());
}

TEST(FreeThreadedMarshaler, ReferenceCountsHoldUnderConcurrentUse) {
    ComPtr<IPersist> object;
    ASSERT_EQ((corvane::makeObject<IPersist, FreeThreaded>(object)), S_OK);
    std::vector<std::thread> threads;
    // Eight threads take and drop 20000 references each, 160000 pairs in all. A counter that is
    // not atomic would be likely to lose some of these updates.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                ComPtr<IMarshal> marshal;
                object.as(marshal);
            }
        });
    for (auto& thread : threads)
        thread.join();
    // After the threads have ended, `object` and this call hold the only references, so a lost
    // update would show as another number.
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
}

TEST(DataTransfer, ReleaseStgMediumFreesWhatTheMediumHolds) {
    STGMEDIUM medium{};
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, 5);
    // The handle is kept apart because the medium is reset, and a size of 0 then shows that the
    // block was freed.
    HGLOBAL block = medium.hGlobal;
    ReleaseStgMedium(&medium);
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(medium.tymed, TYMED_NULL);

    ComPtr<IPersist> owner;
    ASSERT_EQ((corvane::makeObject<IPersist, Document>(owner)), S_OK);
    // This reference is meant for the medium, and ReleaseStgMedium gives it back.
    owner->AddRef();
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = GlobalAlloc(GMEM_MOVEABLE, 5);
    block = medium.hGlobal;
    medium.pUnkForRelease = owner.get();
    ReleaseStgMedium(&medium); // the release object owns the block
    EXPECT_EQ(GlobalSize(block), 5u);
    // Ours and the one just added: the medium's reference has been released exactly once.
    EXPECT_EQ(owner->AddRef(), 2u);
    owner->Release();
    // The owner does nothing with the block in this test, so it is freed here.
    GlobalFree(block);
}

TEST(DataTransfer, RegisteredFormatNamesAreSharedIgnoringCase) {
    const UINT notes = RegisterClipboardFormatA("NotesDocInfo");
    // Registered formats get numbers from 0xC000 up, apart from the predefined ones.
    EXPECT_GE(notes, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatA("notesdocinfo"), notes);
    EXPECT_NE(RegisterClipboardFormatA("Rich Text Format"), notes);
    EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
}

TEST(DataTransfer, FormatsAClassListsInTheRegistry) {
    const CLSID control{0x64FE4F23, 0xA1CD, 0x11D0, {0xA2, 0xB3, 0x00, 0xA0, 0x24, 0xCE, 0xEB, 0xC2}};
    ComPtr<IEnumFORMATETC> formats;
    // Asked before the import, when the class has no list of formats in the registry.
    EXPECT_EQ(OleRegEnumFormatEtc(control, DATADIR_GET, formats.put()), REGDB_E_KEYMISSING);
    // The common start of three keys; the import adds the numbers 0, 1 and 2 and a default value
    // to each.
    const std::string key =
        "[HKEY_CLASSES_ROOT\\CLSID\\" + corvane::guidToString(control) + "\\DataFormats\\GetSet\\";
    // An entry lists format, aspect, medium and direction. The format may be a name or a number,
    // and the direction is 1 for getting, 2 for setting and 3 for both.
    ASSERT_EQ(corvane::importRegistry(key + "0]\n@=\"Rich Text Format,1,1,3\"\n" + key +
                                      "1]\n@=\"1,1,1,2\"\n" + key + "2]\n@=\"bad\"\n"),
              ERROR_SUCCESS);
    ASSERT_EQ(OleRegEnumFormatEtc(control, DATADIR_GET, formats.put()), S_OK);
    FORMATETC format{};
    ASSERT_EQ(formats->Next(1, &format, nullptr), S_OK);
    // A format given by name is registered on the way, so it has the same number as one registered
    // directly.
    EXPECT_EQ(format.cfFormat, RegisterClipboardFormatA("Rich Text Format"));
    EXPECT_EQ(format.dwAspect, DVASPECT_CONTENT);
    EXPECT_EQ(format.tymed, TYMED_HGLOBAL);
    EXPECT_EQ(format.lindex, -1);
    EXPECT_EQ(formats->Next(1, &format, nullptr), S_FALSE); // "1" is for setting only, "2" is malformed
}

} // namespace
