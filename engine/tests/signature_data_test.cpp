// The signature data object over the engine's own inkmarks: an engine-made embedded state signed by the
// object only under the password its host logs in with, each side verifying what the other signed; an editor
// not registered as trusted refused without registering it; the inkmark file's records written in their
// places, with what the object does not read kept; the private-key record replaced alone; the properties.
#include "corvane/base/text.h"
#include "corvane/com/object.h"
#include "corvane/com/runtime.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/service_objects.h"
#include "corvane/services/common/private_key_blob.h"
#include "corvane/services/results.h"
#include "signature_data_object.h"
#include "signing_fixture.h"

using namespace corvane::engine::testing;
using corvane::ComPtr;
using corvane::testing::LoadEmbeddedState;
using corvane::testing::Records;
using corvane::testing::SaveEmbeddedState;

namespace {

// The host of a signature data object: hands out the registered services.
class Host : public corvane::ComObject<IModuleChooser> {
public:
    Host() = default;

    HRESULT AmbrQueryInterface(AMBR_QI_INTERFACE which, IUnknown** service) override {
        switch (which) {
        case AMBR_QI_SignatureStorage:
            return Create(CLSID_SignatureStorage, IID_ISignatureStorage, service);
        case AMBR_QI_Security:
            return Create(CLSID_Security, IID_ISecurity, service);
        case AMBR_QI_EnumCertificates: {
            // Under the master the engine's lists hold, as the engine's own hosts would hand it.
            IEnumCertificate* list = nullptr;
            HRESULT hr =
                Create(CLSID_EnumCertificate, IID_IEnumCertificate, reinterpret_cast<IUnknown**>(&list));
            if (SUCCEEDED(hr))
                hr = list->LoadMemMaster(CORVANE_MASTER);
            // The new list carries one reference. On success it passes to the caller through
            // service; when the list was created but LoadMemMaster failed, it is given up here and
            // the caller gets null.
            if (FAILED(hr) && list)
                list->Release();
            *service = SUCCEEDED(hr) ? list : nullptr;
            return hr;
        }
        default:
            return E_NOINTERFACE;
        }
    }

private:
    static HRESULT Create(REFCLSID clsid, REFIID iid, IUnknown** service) {
        return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(service));
    }
};

// A medium named by a file.
struct FileMedium {
    // The medium points into this object's own name string, so a FileMedium has to outlive each
    // call that uses it, and a copy would still point at the name of the one it was copied from.
    FileMedium(ULONG kind, const std::filesystem::path& file) : name(corvane::ansiToWide(file.string())) {
        medium.ambr_tymed = kind;
        medium.lpszSigFileName = name.data();
    }
    // Lets a test write &state where the services expect a medium pointer; the address of the
    // FileMedium itself can no longer be taken with a plain &.
    AMBRSTGMEDIUM* operator&() { return &medium; }

    std::u16string name;
    AMBRSTGMEDIUM medium{};
};

ComPtr<ISignatureStorage> Storage() {
    ComPtr<ISignatureStorage> storage;
    EXPECT_EQ(CoCreateInstance(CLSID_SignatureStorage, nullptr, CLSCTX_INPROC_SERVER, IID_ISignatureStorage,
                               storage.putVoid()),
              S_OK);
    return storage;
}

// Copies the records out and frees what the storage handed over: each record's bytes first, then
// the array that holds their pointers. A failed load gives no records, so the callers' size checks
// catch it.
Records LoadRecords(FileMedium& medium) {
    RAW_SIGNDATA* records = nullptr;
    ULONG count = 0;
    Records loaded;
    if (FAILED(Storage()->LoadData(&medium, &records, &count)))
        return loaded;
    for (ULONG i = 0; i < count; ++i) {
        const BYTE* bytes = records[i].lpData;
        // A null lpData gives an empty record: both ends of the range are null, and no size is
        // added to a null pointer.
        loaded.emplace_back(bytes, bytes ? bytes + records[i].dwSize : bytes);
        CoTaskMemFree(records[i].lpData);
    }
    CoTaskMemFree(records);
    return loaded;
}

// The array borrows the bytes of records for the length of the SaveData call; the const_cast is
// there because RAW_SIGNDATA has a non-const pointer. A failed assertion leaves this helper but
// not the test that called it.
void SaveRecords(FileMedium& medium, const Records& records) {
    std::vector<RAW_SIGNDATA> array;
    for (const auto& record : records)
        array.push_back({ULONG(record.size()), const_cast<BYTE*>(record.data()), 0});
    ASSERT_EQ(Storage()->SaveData(&medium, array.data(), ULONG(array.size())), S_OK);
}

LPWSTR Wide(std::u16string& text) {
    return text.data();
}

class SignatureData : public SigningTest {
protected:
    void SetUp() override {
        SigningTest::SetUp();
        // The object is made directly as CSignatureData instead of through its class ID, so that
        // Object() can cast back to the concrete class. The host has to exist first, as Initialize
        // refuses to go without one.
        ASSERT_EQ((corvane::makeObject<IModuleChooser, Host>(host)), S_OK);
        ASSERT_EQ((corvane::makeObject<ISignatureData, corvane::services::CSignatureData>(object, &module)),
                  S_OK);
        ASSERT_EQ(object->Initialize(nullptr, host.get()), S_OK);
        // The base's SetUp chooses path, so the folder can be taken from it only after that call.
        folder = path.parent_path();
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the object, then the host it was given, and both
        // before the base takes down the signing world and the COM setup under them.
        object.reset();
        host.reset();
        SigningTest::TearDown();
    }

    // The engine's signer: its inkmark file made and opened, `text` signed, and the embedded state.
    Records EngineSigned(std::u16string_view text) {
        CCryptData signer;
        MakeAndOpen(signer);
        EXPECT_TRUE(Sign(signer, text));
        return SaveEmbeddedState(signer);
    }

    corvane::services::CSignatureData& Object() {
        return *static_cast<corvane::services::CSignatureData*>(object.get());
    }

    // Passed by address when the object is made. Members are destroyed in reverse order of
    // declaration, so this lock, declared before object, outlives it.
    corvane::ModuleLock module;
    ComPtr<IModuleChooser> host;
    ComPtr<ISignatureData> object;
    std::filesystem::path folder;
};

} // namespace

TEST_F(SignatureData, ClassIsServedByItsModule) {
    ComPtr<ISignatureData> served;
    ASSERT_EQ(CoCreateInstance(CLSID_SignatureData, nullptr, CLSCTX_INPROC_SERVER, IID_ISignatureData,
                               served.putVoid()),
              S_OK);
    // A refused Initialize does not spoil the object: the same instance accepts a host on the next
    // call.
    EXPECT_EQ(served->Initialize(nullptr, nullptr), AMBR_E_MISSING_ARGUMENT);
    EXPECT_EQ(served->Initialize(nullptr, host.get()), S_OK);
}

TEST_F(SignatureData, SignsOnlyUnderTheLoggedInPasswordAndBothSidesVerify) {
    // 40000 characters make two pieces, 32000 and 8000 long. The change below flips a bit in
    // character 32000, the first one of the second piece, so a check that stopped after the first
    // piece would miss it.
    std::u16string engineText = TextOfLength(40000);
    FileMedium state(AMBR_TYMED_FLATFILE, folder / "engine.state");
    const Records engineState = EngineSigned(engineText);
    SaveRecords(state, engineState);
    ASSERT_EQ(object->LoadSignature(&state, 0), S_OK);
    EXPECT_EQ(object->VerifyText(Wide(engineText)), S_OK);
    std::u16string changed = engineText;
    changed[32000] ^= 1;
    EXPECT_TRUE(FAILED(object->VerifyText(Wide(changed))));

    // Lengths at the pieces' edges, each signed by the object and verified by the engine.
    for (const size_t length : {size_t(0), size_t(32000), size_t(64001)}) {
        SCOPED_TRACE(length);
        std::u16string text = TextOfLength(length);
        // Login without a password has to drop the one left by the previous round; otherwise, from
        // the second length on, the first SignText would succeed.
        ASSERT_EQ(object->Login(nullptr, nullptr), S_OK);
        EXPECT_TRUE(FAILED(object->SignText(Wide(text))));
        std::u16string wrong = u"Secret 2";
        // Login accepts a wrong password with S_OK, since it does not test it against the signer's
        // key; the refusal comes from SignText.
        ASSERT_EQ(object->Login(Wide(wrong), nullptr), S_OK);
        EXPECT_TRUE(FAILED(object->SignText(Wide(text))));
        std::u16string password = u"Secret 1";
        ASSERT_EQ(object->Login(Wide(password), nullptr), S_OK);
        ASSERT_EQ(object->SignText(Wide(text)), S_OK);
        EXPECT_EQ(object->VerifyText(Wide(text)), S_OK);

        FileMedium signedState(AMBR_TYMED_FLATFILE, folder / "object.state");
        ASSERT_EQ(object->SaveSignature(&signedState, 0), S_OK);
        const Records saved = LoadRecords(signedState);
        EXPECT_EQ(saved.size(), engineState.size()) << "the engine's drawing and identifier list kept";
        CCryptData reader;
        ASSERT_EQ(LoadEmbeddedState(reader, saved), S_OK);
        // An empty text still has one signature, hence the max. For the lengths used, 0 gives
        // max(1, 0) = 1, 32000 gives 63999 / 32000 = 1, and 64001 gives 96000 / 32000 = 3, the
        // last piece being a single character.
        EXPECT_EQ(reader.GetPieceSignatures()->GetCount(), std::max<size_t>(1, (length + 31999) / 32000));
        EXPECT_TRUE(reader.VerifyInkmark(text, TRUE, nullptr));
        // TextOfLength depends on the position alone, so the 32000-character text equals the first
        // piece of engineText, and engineText is itself the beginning of the 64001-character one.
        // A match of the shared beginning must therefore not be enough.
        EXPECT_FALSE(reader.VerifyInkmark(engineText, TRUE, nullptr));
    }
}

// Every piece binds the whole text here as in the engine: pieces of two documents by one signer, taken
// together into one state, do not verify the text they would make.
TEST_F(SignatureData, PiecesOfTwoDocumentsNeverVerifyAsAThird) {
    CCryptData signer;
    MakeAndOpen(signer);
    std::u16string first = TextOfLength(64000);
    std::u16string second = first;
    // Position 5 lies in the first piece and 50000 in the second, so the two documents differ in
    // both pieces. Neither mark occurs in what TextOfLength makes, so both assignments really
    // change the text.
    second[5] = u'!';
    second[50000] = u'?';
    ASSERT_TRUE(Sign(signer, second));
    // Copied out before the next Sign, after which the signer's list holds the signatures of the
    // first document.
    const std::vector<std::vector<BYTE>> secondSignatures = SignaturesOf(signer);
    ASSERT_TRUE(Sign(signer, first));
    const Records firstState = SaveEmbeddedState(signer);
    SetSignatures(signer, {SignaturesOf(signer)[0], secondSignatures[1]});
    const Records spliced = SaveEmbeddedState(signer);

    FileMedium state(AMBR_TYMED_FLATFILE, folder / "spliced.state");
    SaveRecords(state, spliced);
    ASSERT_EQ(object->LoadSignature(&state, 0), S_OK);
    // Each half of this text is exactly what its own signature was made for: the first piece comes
    // from first, the second from second. The refusal can thus come only from what ties a piece to
    // its whole document.
    std::u16string third = first.substr(0, 32000) + second.substr(32000);
    EXPECT_TRUE(FAILED(object->VerifyText(Wide(third))));
    // The unspliced state goes through the same file and object and verifies, which shows that the
    // refusal above is due to the mixed signatures and not to the way the state was carried.
    SaveRecords(state, firstState);
    ASSERT_EQ(object->LoadSignature(&state, 0), S_OK);
    EXPECT_EQ(object->VerifyText(Wide(first)), S_OK);
}

// The object binds what the inkmark shows as the engine does, and takes the signer's key only from a chain
// of the signer's shape: a rewritten caption, and a fourth certificate that the signer's key signed with a
// text signed under its key, never verify here either.
TEST_F(SignatureData, RewrittenRecordsAndAFourthCertificateNeverVerify) {
    CCryptData signer;
    MakeAndOpen(signer);
    std::u16string text = TextOfLength(1000);
    ASSERT_TRUE(Sign(signer, text));
    ISecurity* security = nullptr;
    ASSERT_TRUE(signer.GetContext()->GetSecurity(&security));
    FileMedium state(AMBR_TYMED_FLATFILE, folder / "forged.state");

    CCryptData rewritten;
    // The forgeries are made on copies carried over from the signer, so that the signer's own
    // state stays as signed for the last check of this test.
    Carry(signer, rewritten);
    rewritten.GetCaptionLine(0)->text = "APPROVED: pay 1,000,000 EUR";
    SaveRecords(state, SaveEmbeddedState(rewritten));
    ASSERT_EQ(object->LoadSignature(&state, 0), S_OK);
    EXPECT_TRUE(FAILED(object->VerifyText(Wide(text))));

    CCryptData issued;
    Carry(signer, issued);
    // The pair holds the private key first and the public key second. The public one goes into a
    // new certificate modelled on the signer's, at index 2, and signed with the signer's key; the
    // private one then signs the text, so the signatures do match the last certificate of the
    // chain.
    const auto keys = NewKeyPair(security);
    AddIssuedCertificate(issued.GetCertificateList(), CertificateAt(issued.GetCertificateList(), 2),
                         keys.second, world->Signer().privateKey, security);
    SignWithKey(issued, text, keys.first, security);
    SaveRecords(state, SaveEmbeddedState(issued));
    ASSERT_EQ(object->LoadSignature(&state, 0), S_OK);
    // The exact code matters: it shows that the chain of four was turned down, where a bare
    // failure could also mean a signature that did not match.
    EXPECT_EQ(object->VerifyText(Wide(text)), AMBR_E_INDEX_OUT_OF_RANGE);
    std::u16string password = u"Secret 1";
    // With the right password logged in, the refusal of SignText can be put down to the chain and
    // not to the login.
    ASSERT_EQ(object->Login(Wide(password), nullptr), S_OK);
    EXPECT_EQ(object->SignText(Wide(text)), AMBR_E_INDEX_OUT_OF_RANGE);

    // The signer's own state still verifies here.
    SaveRecords(state, SaveEmbeddedState(signer));
    ASSERT_EQ(object->LoadSignature(&state, 0), S_OK);
    EXPECT_EQ(object->VerifyText(Wide(text)), S_OK);
}

TEST_F(SignatureData, PasswordOutsideTheCodePageIsRefusedAndNothingKept) {
    std::u16string password = u"Secret 1";
    ASSERT_EQ(object->Login(Wide(password), nullptr), S_OK);
    std::u16string foreign = u"Secret \u4E00";
    EXPECT_EQ(object->Login(Wide(foreign), nullptr), E_INVALIDARG);

    std::u16string text = TextOfLength(100);
    FileMedium state(AMBR_TYMED_FLATFILE, folder / "engine.state");
    // The state and its key fit the first password, so SignText would succeed here if the refused
    // Login had left that password in place.
    SaveRecords(state, EngineSigned(text));
    ASSERT_EQ(object->LoadSignature(&state, 0), S_OK);
    EXPECT_TRUE(FAILED(object->SignText(Wide(text)))) << "the earlier password was dropped too";
}

TEST_F(SignatureData, EditorNotRegisteredIsRefusedAndNotRegistered) {
    std::u16string text = TextOfLength(100);
    FileMedium state(AMBR_TYMED_FLATFILE, folder / "engine.state");
    SaveRecords(state, EngineSigned(text));
    // The state is made and signed while the issuer is still registered; the registration is
    // removed afterwards, so that the object alone meets an unknown editor.
    world->ForgetIssuer();
    ASSERT_FALSE(IssuerRegistered());
    ASSERT_EQ(object->LoadSignature(&state, 0), S_OK);
    std::u16string password = u"Secret 1";
    ASSERT_EQ(object->Login(Wide(password), nullptr), S_OK);
    EXPECT_EQ(object->VerifyText(Wide(text)), AMBR_E_NOT_TRUSTED_EDITOR);
    EXPECT_EQ(object->SignText(Wide(text)), AMBR_E_NOT_TRUSTED_EDITOR);
    // Neither VerifyText nor SignText may register the issuer as a side effect, or the next call
    // would find it trusted.
    EXPECT_FALSE(IssuerRegistered());
}

TEST_F(SignatureData, InkmarkFileRecordsInTheirPlaces) {
    CCryptData signer;
    MakeAndOpen(signer);
    FileMedium engineFile(AMBR_TYMED_DMKFILE, path);
    const Records engineRecords = LoadRecords(engineFile);
    // The test relies on nine places at least: the private key at 0, the key set at 1, and the
    // drawing at 8, after the history.
    ASSERT_GE(engineRecords.size(), 9u);

    ASSERT_EQ(object->LoadSignature(&engineFile, 0), S_OK);
    FileMedium copy(AMBR_TYMED_DMKFILE, folder / "copy.dmk");
    EXPECT_EQ(object->SaveSignature(&copy, 0), E_OUTOFMEMORY) << "no private-key record was given";

    BYTE* key = nullptr;
    ULONG keyLength = 0;
    LPWSTR keyId = nullptr;
    ASSERT_EQ(object->LoadKey(&engineFile, &key, &keyLength, &keyId), S_OK);
    EXPECT_EQ(std::u16string(keyId), u"PRIVATEKEY");
    // The copy does not exist yet, so SaveKey creates it with the key as its single record.
    // SaveSignature with 0 needs that record in the file already and writes the others after it,
    // which is why the key goes first.
    ASSERT_EQ(object->SaveKey(&copy, key, keyLength, keyId, TRUE), S_OK);
    EXPECT_EQ(LoadRecords(copy).size(), 1u);
    ASSERT_EQ(object->SaveSignature(&copy, 0), S_OK);
    const Records copied = LoadRecords(copy);
    ASSERT_EQ(copied.size(), engineRecords.size());
    // From record 8 on, the bytes must equal the engine's. The earlier records are not compared
    // here; that they are usable is shown by the engine opening the copy and signing with it.
    for (size_t i = 8; i < copied.size(); ++i)
        EXPECT_EQ(copied[i], engineRecords[i]) << "record " << i << " kept in its place";
    // The engine opens the object's file and signs with its key under the signer's password.
    const std::string copyPath = (folder / "copy.dmk").string();
    CCryptData reopened;
    ASSERT_TRUE(reopened.Open(copyPath.c_str(), TRUE, nullptr)) << reopened.GetLastError();
    EXPECT_TRUE(reopened.SignText(TextOfLength(10), kPassword, copyPath.c_str(), nullptr));

    // Without the private-key record: the key set first, one record fewer.
    FileMedium keyless(AMBR_TYMED_DMKFILE, folder / "keyless.dmk");
    ASSERT_EQ(object->SaveSignature(&keyless, 1), S_OK);
    const Records keylessRecords = LoadRecords(keyless);
    ASSERT_EQ(keylessRecords.size(), engineRecords.size() - 1);
    // With the private key left out, each record moves down one place, so the first one here is
    // the one at index 1 in the full copy.
    EXPECT_EQ(keylessRecords[0], copied[1]);

    // A file that ends after the history: the object writes an empty record where the drawing goes.
    FileMedium shortFile(AMBR_TYMED_DMKFILE, folder / "short.dmk");
    // Records 0 to 7 are kept, which is the shortest array the object accepts. Saving adds the
    // empty drawing at index 8 and makes nine, or eight when the private key is left out.
    SaveRecords(shortFile, Records(engineRecords.begin(), engineRecords.begin() + 8));
    ASSERT_EQ(object->LoadSignature(&shortFile, 0), S_OK);
    FileMedium fresh(AMBR_TYMED_DMKFILE, folder / "fresh.dmk");
    ASSERT_EQ(object->SaveKey(&fresh, key, keyLength, keyId, TRUE), S_OK);
    ASSERT_EQ(object->SaveSignature(&fresh, 0), S_OK);
    const Records freshRecords = LoadRecords(fresh);
    ASSERT_EQ(freshRecords.size(), 9u);
    EXPECT_TRUE(freshRecords[8].empty());
    FileMedium freshKeyless(AMBR_TYMED_DMKFILE, folder / "fresh-keyless.dmk");
    ASSERT_EQ(object->SaveSignature(&freshKeyless, 1), S_OK);
    EXPECT_EQ(LoadRecords(freshKeyless).size(), 8u);

    // An array shorter than the layout is refused before any record is read.
    FileMedium tooShort(AMBR_TYMED_DMKFILE, folder / "too-short.dmk");
    SaveRecords(tooShort, Records(engineRecords.begin(), engineRecords.begin() + 7));
    EXPECT_EQ(object->LoadSignature(&tooShort, 0), E_UNEXPECTED);
    // Freed only here because the key and its identifier, handed over by LoadKey, are used again
    // for the fresh file above.
    CoTaskMemFree(key);
    CoTaskMemFree(keyId);
}

TEST_F(SignatureData, SaveKeyReplacesOnlyTheKeyRecord) {
    CCryptData signer;
    MakeAndOpen(signer);
    FileMedium file(AMBR_TYMED_DMKFILE, path);
    const Records before = LoadRecords(file);
    // Five arbitrary bytes do as a key, since SaveKey and LoadKey carry the record's content
    // without interpreting it.
    BYTE otherKey[] = {1, 2, 3, 4, 5};
    std::u16string id = u"PRIVATEKEY";
    ASSERT_EQ(object->SaveKey(&file, otherKey, sizeof otherKey, Wide(id), TRUE), S_OK);
    const Records after = LoadRecords(file);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after[0], before[0]);
    for (size_t i = 1; i < after.size(); ++i)
        EXPECT_EQ(after[i], before[i]) << "record " << i;
    BYTE* key = nullptr;
    ULONG keyLength = 0;
    LPWSTR keyId = nullptr;
    ASSERT_EQ(object->LoadKey(&file, &key, &keyLength, &keyId), S_OK);
    EXPECT_EQ(std::vector<BYTE>(key, key + keyLength),
              std::vector<BYTE>(std::begin(otherKey), std::end(otherKey)));
    CoTaskMemFree(key);
    CoTaskMemFree(keyId);

    // A file whose first record is not a private-key record is refused and left as it was.
    FileMedium keyless(AMBR_TYMED_DMKFILE, folder / "keyless.dmk");
    // Dropping the first record puts the key set at index 0, where SaveKey looks for the private
    // key it is to replace.
    SaveRecords(keyless, Records(after.begin() + 1, after.end()));
    const Records keylessBefore = LoadRecords(keyless);
    EXPECT_EQ(object->SaveKey(&keyless, otherKey, sizeof otherKey, Wide(id), TRUE), E_FAIL);
    EXPECT_EQ(LoadRecords(keyless), keylessBefore);
}

TEST_F(SignatureData, PropertiesTwiceLeaveEightFields) {
    CCryptData signer;
    MakeAndOpen(signer);
    FileMedium file(AMBR_TYMED_DMKFILE, path);
    ASSERT_EQ(object->LoadSignature(&file, 0), S_OK);
    ASSERT_EQ(object->ShowProperties(sp_StandAlone), S_OK);
    // The second call must refill the fields instead of adding to them: appending would leave 16
    // where 8 are expected.
    ASSERT_EQ(object->ShowProperties(sp_StandAlone), S_OK);
    ULONG count = 0;
    ASSERT_EQ(Object().Properties()->GetFieldCount(&count), S_OK);
    EXPECT_EQ(count, 8u);
    FIELD_MEDIUM* font = nullptr;
    ULONG index = 0;
    std::u16string name = u"Font data";
    ASSERT_EQ(Object().Properties()->GetFieldByName(Wide(name), &font, &index), S_OK);
    // The index counts from 0, so the font is the fifth field. Its length is then compared with
    // the one the engine reads from the same inkmark.
    EXPECT_EQ(index, 4u);
    ASSERT_EQ(font->field_type, FT_SIGNFONT);
    CFontInfo engineFont;
    ASSERT_TRUE(signer.GetFontData(&engineFont));
    EXPECT_EQ(font->pFontData->dwFontLength, engineFont.fontLength);
    FreeFieldMedium(font);
}
