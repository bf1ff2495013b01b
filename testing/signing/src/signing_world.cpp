/*
 * Sets up a throwaway signing environment in a temporary folder and writes inkmark files signed
 * inside it. The constructor runs the master-making program, publishes its output through an
 * environment variable and reads both masters' private keys back. MakeInkmark then builds a chain
 * of master copy, issuer and signer, fills in the rest of the inkmark and saves it. The issuer's
 * keys last as long as the world, while the signer's are replaced on each call. A step that fails
 * in Require throws, so no later step runs on a half-built object. The two embedded-state
 * functions need no world and move an inkmark to and from a list of byte records.
 */
#include "corvane/testing/signing_world.h"

#include "corvane/base/registry.h"
#include "corvane/com/memory.h"
#include "corvane/engine/cert_fields.h"
#include "corvane/engine/crypt_data.h"
#include "corvane/engine/security_context.h"
#include "corvane/mfc/ctime.h"
#include "program.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace corvane::testing {

namespace fs = std::filesystem;

namespace {

constexpr const char* kIssuerKey = "Software\\Ostrel\\Corvane\\Certificates\\Corvane\\ISSUER-1";
constexpr DWORD kYear = 365 * 86400;

void Require(bool condition, const std::string& what) {
    if (!condition)
        throw std::runtime_error("signing world: " + what);
}

// A file that is missing or can't be opened gives an empty vector, not an error, so callers must
// check for emptiness.
std::vector<BYTE> FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pointers are borrowed: the strings behind them must outlive the AddChild call.
struct Certificate {
    const char* displayName;
    const char* id;
    const char* parentId;
    const char* role;
    // The "Sign Policy" field, none when empty.
    std::string signPolicy;
};

// The child of `parent` (the last certificate of `list`) with the fields of `what` and `publicKey`, valid
// from an hour before `now` for a year, signed with `parentKey` (left unsigned without one).
ICertificate* AddChild(IEnumCertificate* list, ICertificate* parent, const Certificate& what,
                       const std::vector<BYTE>& publicKey, const std::vector<BYTE>& parentKey, DWORD now,
                       ISecurity* security) {
    ICertificate* child = nullptr;
    Require(SUCCEEDED(list->CreateChild(parent, &child)), std::string("no child for ") + what.id);
    // All fields are set before Sign is called below. With `now` at 1,700,000,000 the certificate
    // runs from 1,699,996,400 to 1,731,536,000.
    Require(SetCertFieldString(child, "Display name", what.displayName) &&
                SetCertFieldString(child, "Owner name", what.displayName) &&
                SetCertFieldString(child, "Certificate ID", what.id) &&
                SetCertFieldString(child, "CertParent ID", what.parentId) &&
                SetCertFieldString(child, "Certificate role", what.role) &&
                SetCertFieldDword(child, "Valid From Date:", now - 3600) &&
                SetCertFieldDword(child, "Valid To Date:", now + kYear) &&
                SetCertFieldDword(child, "Public key length", DWORD(publicKey.size())) &&
                SetCertFieldBytes(child, "Public Key", publicKey.data(), DWORD(publicKey.size())),
            std::string("fields of ") + what.id);
    // The stored length counts the terminating null, so a policy of "abc" takes 4 bytes.
    if (!what.signPolicy.empty())
        Require(AddCertFieldBytes(child, "Sign Policy", what.signPolicy.c_str(),
                                  DWORD(what.signPolicy.size() + 1)),
                std::string("sign policy of ") + what.id);
    if (!parentKey.empty())
        Require(
            SUCCEEDED(child->Sign(security, const_cast<BYTE*>(parentKey.data()), ULONG(parentKey.size()))),
            std::string("signing ") + what.id);
    return child;
}

// A copy of the list's built-in master as its certificate 0.
ICertificate* AddMasterCopy(IEnumCertificate* list) {
    ICertificate* master = nullptr;
    RAW_SIGNDATA* record = nullptr;
    // The master copied is the one loaded in memory at this moment, so a different master must be
    // loaded before this call. The list must still be empty, since the copy is fetched back at
    // index 0.
    Require(SUCCEEDED(list->GetMemMaster(&master)) && master && SUCCEEDED(list->GetData(&record, master)),
            "the master's record");
    // The result is checked only after both buffers are freed, so a failed SetData releases them
    // too. The data goes first because its pointer is read from the record.
    const HRESULT added = list->SetData(record);
    CoTaskMemFree(record->lpData);
    CoTaskMemFree(record);
    ICertificate* copy = nullptr;
    Require(SUCCEEDED(added) && SUCCEEDED(list->GetCertificateByIndex(0, &copy)), "the master's copy");
    return copy;
}

// The key of an X509 signer's certificate, which is marked as the signer's.
std::vector<BYTE> X509SignerKey(IEnumCertificate* list) {
    ULONG count = 0;
    ICertificate* x509 = nullptr;
    // The signer's certificate is taken to be the last one: index 2 of 3. The count is tested
    // first because 0 - 1 would wrap to a huge unsigned index.
    Require(SUCCEEDED(list->GetCertificatesCount(&count)) && count > 0 &&
                SUCCEEDED(list->GetCertificateByIndex(count - 1, &x509)),
            "the X509 signer's certificate");
    void* bytes = nullptr;
    DWORD length = 0;
    DWORD marked = 0;
    // The mark is added as 0 only when it can't be read, then set to 1, so a list used for several
    // inkmarks passes here each time. This changes the caller's list.
    Require(
        GetCertFieldBytesWithLength(x509, "Public Key", "Public key length", &bytes, &length) &&
            (GetCertFieldDword(x509, "X509Signer", &marked) || AddCertFieldDword(x509, "X509Signer", 0)) &&
            SetCertFieldDword(x509, "X509Signer", 1),
        "the X509 signer's key");
    std::vector<BYTE> key(static_cast<BYTE*>(bytes), static_cast<BYTE*>(bytes) + length);
    CoTaskMemFree(bytes);
    return key;
}

} // namespace

SigningWorld::SigningWorld()
    : context_(std::make_unique<CSecurityContext>()), issuedAt_(DWORD(CTime::GetCurrentTime().GetTime())) {
    // An unset or empty TMPDIR falls back to /tmp. The folder name is fixed and the variable set
    // below is process-wide, so worlds must not overlap in time within one process.
    const char* tmp = std::getenv("TMPDIR");
    folder_ = fs::path(tmp && *tmp ? tmp : "/tmp") / "signing-world";
    fs::create_directories(folder_ / "master-keys");
    const fs::path masters = folder_ / "test.masters";
    const services::testing::ProgramResult made = services::testing::runProgram(
        {CORVANE_MAKE_MASTERS, masters.string(), (folder_ / "master-keys").string()});
    Require(made.exitCode == 0, "corvane-make-masters failed");
    setenv("CORVANE_MASTERS", masters.c_str(), 1);
    // The order matters: MakeInkmark takes index 1 for the other master and index 0 otherwise.
    masters_[0].privateKey = FileBytes(folder_ / "master-keys" / "Corvane.privatekey");
    masters_[1].privateKey = FileBytes(folder_ / "master-keys" / "Ambrel.privatekey");
    Require(!masters_[0].privateKey.empty() && !masters_[1].privateKey.empty(), "the masters' keys");
    issuer_ = NewKeyPair();
}

SigningWorld::~SigningWorld() {
    unsetenv("CORVANE_MASTERS");
    // The next world of the same process makes its masters anew.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

KeyBlobs SigningWorld::NewKeyPair() {
    ISecurity* security = nullptr;
    Require(context_->GetSecurity(&security), "no Security object");
    BYTE* privateKey = nullptr;
    BYTE* publicKey = nullptr;
    ULONG privateLength = 0;
    ULONG publicLength = 0;
    Require(SUCCEEDED(security->GenerateKeyPair(&privateKey, &privateLength, &publicKey, &publicLength)),
            "a key pair");
    // The public key comes first here, although GenerateKeyPair returns the private one first.
    // Both are copied, so the buffers can be freed at once.
    KeyBlobs pair{{publicKey, publicKey + publicLength}, {privateKey, privateKey + privateLength}};
    CoTaskMemFree(privateKey);
    CoTaskMemFree(publicKey);
    return pair;
}

void SigningWorld::MakeInkmark(const SignerSpec& spec, const fs::path& path) {
    // Replaces the previous signer's keys; a test that needs those must copy them before the next
    // call.
    signer_ = NewKeyPair();
    ISecurity* security = nullptr;
    Require(context_->GetSecurity(&security), "no Security object");
    CCryptData ink;
    IEnumCertificate* list = ink.GetCertificateList();
    Require(list != nullptr, "no certificate list");
    // Must come before AddMasterCopy, which copies whichever master is loaded. The engine's own
    // master is put back once the chain is built, before the issuer is registered.
    if (spec.underOtherMaster)
        Require(SUCCEEDED(list->LoadMemMaster(AMBREL_MASTER)), "the other master");
    ICertificate* master = AddMasterCopy(list);
    // The alternative issuer gets a fresh key pair and an empty master key, which makes AddChild
    // leave its certificate unsigned. It can still carry the same name and ID as the world's
    // issuer.
    const KeyBlobs issuerKeys = spec.attackersIssuer ? NewKeyPair() : issuer_;
    const std::vector<BYTE> masterKey =
        spec.attackersIssuer ? std::vector<BYTE>{} : masters_[spec.underOtherMaster ? 1 : 0].privateKey;
    ICertificate* issuer = AddChild(
        list, master, {spec.issuerName.c_str(), spec.issuerId.c_str(), "", "Corvane editor certificate", ""},
        issuerKeys.publicKey, masterKey, issuedAt_, security);
    // The signer's parent ID repeats the issuer's ID, and the issuer's private key signs it. With
    // an X509 list the certificate holds that list's key, but the keys and user data below still
    // use signer_.
    AddChild(
        list, issuer,
        {spec.name.c_str(), "SIGNER-1", spec.issuerId.c_str(), "Signer's Corvane certificate", spec.signPolicy},
        spec.x509List ? X509SignerKey(spec.x509List) : signer_.publicKey, issuerKeys.privateKey,
        DWORD(CTime::GetCurrentTime().GetTime()), security);
    if (spec.underOtherMaster)
        Require(SUCCEEDED(list->LoadMemMaster(CORVANE_MASTER)), "the engine's master");
    // The other branch removes a registration left by an earlier inkmark, which would otherwise
    // carry over through the registry.
    if (spec.registerIssuer)
        Require(SUCCEEDED(list->SetTrusted()), "registering the issuer");
    else
        ForgetIssuer();

    CSign& sign = *ink.GetSign();
    if (spec.x509List) {
        sign.SetX509Signer(TRUE);
        spec.x509List->AddRef();
        *ink.GetX509CertificateSlot() = spec.x509List;
    }
    const CString password(std::string_view(spec.password));
    // Must precede SetUserData, which is passed the enciphered key held by `sign`.
    Require(sign.CreateKeys(password, signer_.privateKey.data(), DWORD(signer_.privateKey.size()), 0),
            "keys");
    const CUserInfo info{spec.name.c_str(), CTime::GetCurrentTime(), "contract.doc", CTime::GetCurrentTime(),
                         "for contracts"};
    Require(sign.GetUserData()->SetUserData(info, password, sign.GetEncipheredKey(),
                                            sign.GetEncipheredKeyLength(), signer_.publicKey.data(),
                                            DWORD(signer_.publicKey.size())),
            "user data");
    // Bytes of the signer's own unless a real font is given: two signers' fonts differ.
    std::vector<BYTE> font = spec.font;
    // The name must not be empty when bytes are generated, as its length is the divisor. For
    // "Ann", byte 0 is 65 ('A'), byte 1 is 7 + 110 = 117, and byte 251 is 1757 + 1 + 110 = 1868,
    // cut to 76.
    if (font.empty()) {
        font.resize(spec.fontBytes);
        for (size_t i = 0; i < font.size(); ++i)
            font[i] = BYTE(i * 7 + i / 251 + spec.name[i % spec.name.size()]);
    }
    Require(sign.GetFontData()->SetFontData(spec.faceName.c_str(), font.data(), DWORD(font.size())), "font");
    ink.GetCaptionLine(0)->text = spec.name.c_str();
    ink.GetCaptionLine(0)->useCaption = 1;
    ink.GetObjectState()->SetStateText(CObjectState::kValid, "Verified");
    ink.GetObjectState()->SetStateText(CObjectState::kInvalid, "Invalid");
    Require(ink.GetEventList()->AddEvent(CSignEvent::kCreated, nullptr), "history");
    // Four x, y pairs, the corners of a 120 by 90 rectangle, matched by the single count of 4.
    std::vector<WORD> points = {0, 0, 120, 0, 120, 90, 0, 90};
    std::vector<WORD> counts = {4};
    ink.GetSigShow()->SetPoints(points, counts, 1, 200, 100);
    if (spec.tokens) {
        Require(ink.GetTokens()->EncryptTo(spec.tokens, password), "token bindings");
        sign.SetFlags(sign.GetFlags() | CSign::kHasTokenList);
    }
    Require(ink.SaveToFile(CString(path.string())), "saving " + path.string());
}

Records SaveEmbeddedState(CCryptData& ink) {
    // The holder's record, the inkmark object's, five of the keys part, the chain, an X509 signer's list,
    // the history, the drawing and the identifier list.
    const DWORD capacity = 11 + (ink.IsX509Signer() ? 1 : 0);
    std::vector<RAW_SIGNDATA> slots(capacity, RAW_SIGNDATA{});
    DWORD index = 1;
    const HRESULT hr = ink.SerializeToBlobs(slots.data(), &index, capacity, FALSE);
    Records state{{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}};
    // Slot 0 is skipped because saving starts at index 1; the fixed record above fills its place,
    // keeping record and slot numbers equal. If `index` ends at 11, ten records are copied and the
    // state holds 11. Buffers are freed before `hr` is checked, so a failed save releases them as
    // well.
    for (DWORD i = 1; i < index; ++i) {
        state.emplace_back(slots[i].lpData, slots[i].lpData + slots[i].dwSize);
        CoTaskMemFree(slots[i].lpData);
    }
    Require(SUCCEEDED(hr), "saving the embedded state");
    return state;
}

HRESULT LoadEmbeddedState(CCryptData& ink, const Records& state) {
    // The slots point into these copies, so they must live until the call returns, and the
    // caller's state stays unchanged whatever loading does to the bytes.
    Records copies = state;
    std::vector<RAW_SIGNDATA> slots;
    for (std::vector<BYTE>& record : copies)
        slots.push_back({ULONG(record.size()), record.empty() ? nullptr : record.data(), 0});
    // Starts at 1 to match SaveEmbeddedState. The result is returned rather than required, so a
    // test can expect a load to fail.
    DWORD index = 1;
    return ink.SerializeToBlobs(slots.data(), &index, DWORD(slots.size()), TRUE);
}

void SigningWorld::ForgetIssuer() {
    // Deletes the key with everything under it; the result is ignored, so calling this with
    // nothing registered does no harm.
    RegDeleteTreeA(HKEY_CURRENT_USER, kIssuerKey);
}

} // namespace corvane::testing
