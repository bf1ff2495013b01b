// The keys part: its record sequence, the private-key record, the signer's password over creation,
// deciphering, signing and a change of password, and the key set carried to another Security object.
#include "corvane/base/registry.h"
#include "corvane/base/text.h"
#include "corvane/com/storage.h"
#include "corvane/engine/keys_part.h"
#include "corvane/engine/string_ids.h"
#include "keys_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace corvane::engine;
using namespace corvane::engine::testing;

namespace {

// Record slots whose data is task memory, freed with the slots.
struct Slots {
    // The slots start zeroed, so one that was not filled holds a null pointer, which CoTaskMemFree
    // accepts.
    explicit Slots(size_t count) : slots(count, RAW_SIGNDATA{}) {}
    ~Slots() {
        for (RAW_SIGNDATA& slot : slots)
            CoTaskMemFree(slot.lpData);
    }
    std::vector<RAW_SIGNDATA> slots;
};

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The key record has its own method and is not what CSign's Serialize writes. The local CObject
// passes Serialize on to that method, so Store yields the bare record without a class header in
// front.
Bytes StoreKey(CSign& sign) {
    struct KeyRecord : CObject {
        CSign* sign;
        void Serialize(CArchive& ar) override { sign->SerializePrivateKey(ar); }
    } record;
    record.sign = &sign;
    return Store(record);
}

// The counterpart of StoreKey. A refused record is not reported here; callers read the error from
// the context set as the error holder.
void LoadKey(CSign& sign, const Bytes& bytes) {
    struct KeyRecord : CObject {
        CSign* sign;
        void Serialize(CArchive& ar) override { sign->SerializePrivateKey(ar); }
    } record;
    record.sign = &sign;
    Load(record, bytes);
}

class KeysPart : public KeysTest {
protected:
    // A keys part whose key stands under `password`, with user data signed for it.
    void MakeSigner(CSign& sign, const char* password, DWORD flags = 0) {
        // Comes first because CreateKeys reaches the Security object through the holder; with one
        // that cannot supply it, creation fails.
        sign.SetErrorHolder(context.get());
        ASSERT_TRUE(sign.CreateKeys(password, privateKey.data(), DWORD(privateKey.size()), flags));
        const CUserInfo info{"Dana Signer", CTime(1000), "report.doc", CTime(2000), "for contracts"};
        // The user data is signed with the enciphered key, so CreateKeys must have run before
        // this.
        ASSERT_TRUE(sign.GetUserData()->SetUserData(info, password, sign.GetEncipheredKey(),
                                                    sign.GetEncipheredKeyLength(), publicKey.data(),
                                                    DWORD(publicKey.size())));
        const Bytes font = {0, 1, 0, 0, 42};
        sign.GetFontData()->SetFontData("Inkmark Dana", font.data(), DWORD(font.size()));
    }

    // The keys part's five records and its private-key record, as an inkmark file keeps them.
    void StoreRecords(CSign& sign, Slots& slots) {
        // One index runs through both calls: the first takes it from 0 to 5, the second to 6. Slot
        // 0 holds the key set, slot 1 the user data and slot 5 the private-key record.
        DWORD index = 0;
        ASSERT_EQ(sign.SerializeToBlobs(slots.slots.data(), &index, 6, FALSE), S_OK);
        ASSERT_EQ(sign.SerializeSignerKeyToBlob(slots.slots.data(), &index, 6, FALSE), S_OK);
        ASSERT_EQ(index, 6u);
    }
    // The records read into `read`, a keys part of the context `in`.
    void LoadRecords(CSign& read, CSecurityContext* in, Slots& slots) {
        read.SetErrorHolder(in);
        DWORD index = 0;
        // Slot 0 is read first and brings the key set into the Security object of `in`; without it
        // the items of the later records do not decipher to what was stored.
        ASSERT_EQ(read.SerializeToBlobs(slots.slots.data(), &index, 6, TRUE), S_OK);
        ASSERT_EQ(read.SerializeSignerKeyToBlob(slots.slots.data(), &index, 6, TRUE), S_OK);
    }

    // Deciphers, signs with the held key and checks the password; each must agree with `works`.
    void ExpectPassword(CSign& sign, const char* password, bool works) {
        // Three separate uses of the password must agree: deciphering the key, signing with the
        // enciphered key, and the check in the user data. Only the last depends on the stored
        // password signature, so a change of password that forgot it would show up there.
        BYTE* key = nullptr;
        DWORD length = 0;
        const BOOL deciphered = sign.DecryptPrivateKey(&key, &length, password);
        EXPECT_EQ(bool(deciphered), works) << password;
        if (deciphered) {
            EXPECT_EQ(Bytes(key, key + length), privateKey);
        }
        // The pointer starts as null, which CoTaskMemFree accepts, so one call serves both
        // outcomes.
        CoTaskMemFree(key);

        std::u16string wide = corvane::ansiToWide(password);
        // The content is of no interest; signing merely has to need the deciphered key.
        BYTE code[] = {1, 2, 3};
        BYTE* signature = nullptr;
        ULONG signatureLength = 0;
        const HRESULT signed_ = Security()->SignText(
            wide.data(), wide.data(), const_cast<BYTE*>(sign.GetEncipheredKey()),
            sign.GetEncipheredKeyLength(), code, sizeof code, &signature, &signatureLength);
        EXPECT_EQ(SUCCEEDED(signed_), works) << password;
        CoTaskMemFree(signature);

        EXPECT_EQ(bool(sign.GetUserData()->CheckPassword(password)), works) << password;
    }
};

// The file is the CSign class header followed by the four part records, without the key set or the
// private key. Comparing it with parts stored one by one also fixes their order.
TEST_F(KeysPart, FileHoldsTheClassHeaderAndTheFourPartsInOrder) {
    CSign sign;
    sign.SetErrorHolder(context.get());
    const auto path = std::filesystem::path(std::getenv("TMPDIR")) / "keys.bin";
    ASSERT_TRUE(sign.SaveToFile(path.c_str()));
    const Bytes file = ReadFile(path);

    // Each part on its own writes the same bytes: every record starts its cipher afresh.
    const Bytes user = Store(*sign.GetUserData());
    const Bytes font = Store(*sign.GetFontData());
    const Bytes watermark = Store(*sign.GetWatermark());
    const Bytes states = Store(*sign.GetObjectStates());
    // The way an MFC archive introduces a class: the tag FFFF, schema 1, the name's length and the
    // name, numbers in little-endian order. For "CSign" that makes 6 + 5 = 11 bytes.
    const Bytes signHeader = Concat({{0xFF, 0xFF, 1, 0, 5, 0}, Ascii("CSign")});
    EXPECT_EQ(file, Concat({signHeader, user, font, watermark, states}));
    struct Header {
        const Bytes& record;
        const char* name;
    };
    for (const Header& h : {Header{user, "CUserData"}, Header{font, "CFontData"},
                            Header{watermark, "CWatermark"}, Header{states, "CObjectState"}}) {
        // The class name stands readable at the front of each part's record; for "CUserData" the
        // header takes 6 + 9 = 15 bytes.
        const Bytes expected = Concat({{0xFF, 0xFF, 1, 0, BYTE(std::strlen(h.name)), 0}, Ascii(h.name)});
        EXPECT_EQ(Bytes(h.record.begin(), h.record.begin() + expected.size()), expected) << h.name;
    }

    CSign read;
    read.SetErrorHolder(context.get());
    EXPECT_TRUE(read.LoadFromFile(path.c_str()));
}

// The record is a tag of 11 bytes (the length 10 and "PRIVATEKEY"), the plain length at offset 11,
// the enciphered length at 15, the key from 19 on and four bytes of flags after it. That gives 23
// bytes plus the enciphered key.
TEST_F(KeysPart, PrivateKeyRecordAndItsOptionalFlags) {
    CSign sign;
    MakeSigner(sign, "right", CSign::kMakeInitKey);
    // The init key exists only because kMakeInitKey was passed; a key made without that flag has
    // an init key length of 0.
    EXPECT_EQ(sign.GetInitKeyLength(), 8u);
    sign.SetFlags(CSign::kKeyOnCard | CSign::kHasTokenList);
    const Bytes record = StoreKey(sign);
    ASSERT_EQ(context->GetError(), 0);
    const DWORD enciphered = sign.GetEncipheredKeyLength();
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 11), Concat({{0x0A}, Ascii("PRIVATEKEY")}));
    EXPECT_EQ(DwordAt(record, 11), privateKey.size());
    EXPECT_EQ(DwordAt(record, 15), enciphered);
    EXPECT_EQ(enciphered, privateKey.size());
    // Both lengths are equal, so this comparison is what shows that the key was not stored in
    // plain form.
    EXPECT_NE(Bytes(record.begin() + 19, record.begin() + 19 + enciphered), privateKey);
    EXPECT_EQ(DwordAt(record, 19 + enciphered), 12u);
    EXPECT_EQ(record.size(), 23u + enciphered);

    CSign read;
    read.SetErrorHolder(context.get());
    LoadKey(read, record);
    ASSERT_EQ(context->GetError(), 0);
    EXPECT_EQ(read.GetFlags(), 12u);
    EXPECT_EQ(read.GetPlainKeyLength(), privateKey.size());
    EXPECT_EQ(Bytes(read.GetEncipheredKey(), read.GetEncipheredKey() + enciphered),
              Bytes(sign.GetEncipheredKey(), sign.GetEncipheredKey() + enciphered));

    // Without its last four bytes the record ends right after the key. That is accepted, and the
    // flags become 0 instead of keeping the 12 read just before.
    LoadKey(read, Bytes(record.begin(), record.end() - 4));
    EXPECT_EQ(context->GetError(), 0) << "an older record ends after the key";
    EXPECT_EQ(read.GetFlags(), 0u);

    // Refused records keep the key and flags read before.
    read.SetFlags(5);
    // The length byte is raised to 11 to suit the added blank, so the record is well formed and
    // only the name is wrong.
    Bytes blank = Concat({{0x0B}, Ascii("PRIVATEKEY "), Bytes(record.begin() + 11, record.end())});
    Bytes lying = record;
    // Offset 18 is the highest byte of the enciphered length, so the record now claims at least
    // 0x40000000 bytes. The load must check this against what is left.
    lying[15 + 3] = 0x40;
    struct Case {
        const char* what;
        Bytes bytes;
        int error;
    };
    std::vector<Case> cases = {{"tag followed by a blank", blank, int(ids::kInvalidClassName)},
                               {"enciphered length past the end", lying, int(ids::kFileNotReadable)}};
    // The cuts fall inside the tag, the plain length, the enciphered length and one byte before
    // the key's end. One byte more would give the valid older form.
    for (size_t length : {size_t(5), size_t(13), size_t(17), size_t(19 + enciphered - 1)})
        cases.push_back(
            {"cut short", Bytes(record.begin(), record.begin() + length), int(ids::kFileNotReadable)});
    for (const Case& c : cases) {
        LoadKey(read, c.bytes);
        EXPECT_EQ(context->GetError(), c.error) << c.what << " " << c.bytes.size();
        EXPECT_EQ(read.GetFlags(), 5u) << c.what;
        EXPECT_EQ(read.GetEncipheredKeyLength(), enciphered) << c.what;
    }
    BYTE* key = nullptr;
    DWORD length = 0;
    // Equal lengths do not prove equal bytes; deciphering shows that the key itself survived the
    // refused loads.
    ASSERT_TRUE(read.DecryptPrivateKey(&key, &length, "right"));
    EXPECT_EQ(Bytes(key, key + length), privateKey);
    CoTaskMemFree(key);
}

TEST_F(KeysPart, PasswordTableOverCreationAndChange) {
    CSign sign;
    MakeSigner(sign, "right");
    EXPECT_EQ(sign.GetInitKeyLength(), 0u);
    // The last entry differs from the password by a trailing blank, so the password must not be
    // trimmed.
    for (const char* password : {"wrong", "", "right "})
        ExpectPassword(sign, password, false);
    ExpectPassword(sign, "right", true);

    // A change of password: the held key is enciphered anew and signs the new password.
    BYTE* plain = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(sign.DecryptPrivateKey(&plain, &length, "right"));
    // The order is fixed: the plain key is obtained with the old password, enciphered under the
    // new one, and only then is the password signature made, because it is formed with the key as
    // now enciphered.
    ASSERT_TRUE(sign.ReencryptPrivateKey(plain, length, "new"));
    CoTaskMemFree(plain);
    ASSERT_TRUE(sign.GetUserData()->SetPasswordSignature("new", sign.GetEncipheredKey(),
                                                         sign.GetEncipheredKeyLength()));
    ExpectPassword(sign, "new", true);
    // "New" differs from the password only in case, so case counts.
    for (const char* password : {"right", "", "New"})
        ExpectPassword(sign, password, false);

    // A signature attempted with the wrong password is refused and blocks storing the user data.
    EXPECT_FALSE(sign.GetUserData()->SetPasswordSignature("right", sign.GetEncipheredKey(),
                                                          sign.GetEncipheredKeyLength()));
    Slots slots(5);
    DWORD index = 0;
    // Records are written in turn and the index moves on with each one finished. The key set takes
    // slot 0, the user data then refuses, and the index stays at 1.
    EXPECT_EQ(sign.SerializeToBlobs(slots.slots.data(), &index, 5, FALSE), E_FAIL);
    EXPECT_EQ(context->GetError(), int(ids::kSignVerifyTextFailed));
    EXPECT_EQ(index, 1u) << "only the key set was written";
}

// The reader gets a context that had no part in making the keys, so whatever deciphers there does
// so by means of the records alone. A recognisable value is put into each part, so that a lost or
// swapped record is noticed.
TEST_F(KeysPart, KeySetAndPartsTravelToAnotherSecurityObject) {
    CSign sign;
    MakeSigner(sign, "right", CSign::kMakeInitKey);
    sign.SetFlags(CSign::kHasTokenList);
    sign.GetWatermark()->GetLine(0).text = "Signed by Dana";
    sign.GetObjectStates()->SetStateText(CObjectState::kValid, "fine");
    Slots slots(6);
    ASSERT_NO_FATAL_FAILURE(StoreRecords(sign, slots));

    CSecurityContext other;
    CSign read;
    ASSERT_NO_FATAL_FAILURE(LoadRecords(read, &other, slots));
    EXPECT_EQ(read.GetFlags(), CSign::kHasTokenList);
    EXPECT_FALSE(read.IsIncomplete());
    CUserInfo info;
    ASSERT_TRUE(read.GetUserData()->GetUserData(&info));
    EXPECT_EQ(info.signerName, CString("Dana Signer"));
    EXPECT_EQ(info.description, CString("for contracts"));
    EXPECT_EQ(read.GetFontData()->GetName(), CString("Inkmark Dana"));
    EXPECT_EQ(read.GetWatermark()->GetText(0), CString("Signed by Dana"));
    EXPECT_EQ(read.GetObjectStates()->GetStateText(CObjectState::kValid), CString("fine"));

    BYTE* key = nullptr;
    DWORD length = 0;
    ASSERT_TRUE(read.DecryptPrivateKey(&key, &length, "right"));
    EXPECT_EQ(Bytes(key, key + length), privateKey);
    CoTaskMemFree(key);
    // The password still decides after the transfer: having the key set is not enough to open the
    // signer's key.
    EXPECT_FALSE(read.DecryptPrivateKey(&key, &length, "wrong"));
    EXPECT_TRUE(read.GetUserData()->CheckPassword("right"));
    EXPECT_FALSE(read.GetUserData()->CheckPassword("wrong"));

    // Without the key set, the parts' items do not decipher to what was stored.
    CSecurityContext third;
    ISecurity* security = nullptr;
    ASSERT_TRUE(third.GetSecurity(&security));
    // The third context gets a full key set of its own, so a failure below comes from different
    // keys and not from having none.
    ASSERT_EQ(security->CreateData(ALL_SECURITY_DATA), S_OK);
    CUserData stranger;
    stranger.SetErrorHolder(&third);
    // Starts at slot 1, past the key set, so that the user data is read without the keys it was
    // stored under.
    DWORD index = 1;
    // The result is not checked, as reading may succeed with foreign keys; what counts is that the
    // signer's name does not come out.
    stranger.SerializeToBlob(slots.slots.data(), &index, 6, TRUE);
    EXPECT_FALSE(stranger.GetUserData(&info) && info.signerName == CString("Dana Signer"));
}

// An older build read the password iteration count from a registry value; whatever that value holds now,
// keys made before still decipher and the password still checks, on a Security object that derives anew.
TEST_F(KeysPart, OldIterationSettingChangesNothing) {
    CSign sign;
    MakeSigner(sign, "right");
    Slots slots(6);
    ASSERT_NO_FATAL_FAILURE(StoreRecords(sign, slots));
    HKEY settings = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Ostrel\\Corvane\\Cryptography Provider", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &settings, nullptr),
              ERROR_SUCCESS);
    // The counts run from 1 up to the largest DWORD, with 0x80000000 negative if taken as signed.
    // If the value were still used, the derived key would change with it and the top values would
    // mean billions of rounds.
    for (const DWORD iterations : {DWORD(1), DWORD(1000), DWORD(0x80000000), DWORD(0xFFFFFFFF)}) {
        ASSERT_EQ(RegSetValueExA(settings, "Password Iterations", 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&iterations), sizeof iterations),
                  ERROR_SUCCESS);
        // A new context in each round, so that nothing derived under an earlier setting can answer
        // for this one.
        CSecurityContext other;
        CSign read;
        ASSERT_NO_FATAL_FAILURE(LoadRecords(read, &other, slots));
        BYTE* key = nullptr;
        DWORD length = 0;
        EXPECT_TRUE(read.DecryptPrivateKey(&key, &length, "right")) << iterations;
        EXPECT_EQ(Bytes(key, key + length), privateKey) << iterations;
        CoTaskMemFree(key);
        EXPECT_TRUE(read.GetUserData()->CheckPassword("right")) << iterations;
    }
    RegCloseKey(settings);
}

TEST_F(KeysPart, StorageHoldsTheKeysInNamedStreams) {
    CSign sign;
    MakeSigner(sign, "right");
    sign.SetFlags(CSign::kKeyOnCard);
    corvane::ComPtr<IStorage> storage;
    // With no name given, the system makes a temporary compound file under a name of its own.
    ASSERT_EQ(
        StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, storage.put()),
        S_OK);
    // Despite its name the method works both ways: FALSE stores and TRUE loads, as the calls on
    // `read` below show.
    ASSERT_TRUE(sign.SaveAllToStorage(storage.get(), FALSE));
    ASSERT_TRUE(sign.SerializeSignerKeyToStorage(storage.get(), FALSE));
    for (const char16_t* name : {u"Cryptography keys", u"User data", u"Font data", u"Watermark data",
                                 u"Object states data", u"User private key"}) {
        // Opened exclusively and released at the end of each turn, so the streams are free again
        // for the load that follows.
        corvane::ComPtr<IStream> stream;
        EXPECT_EQ(storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put()),
                  S_OK);
    }

    CSign read;
    read.SetErrorHolder(context.get());
    ASSERT_TRUE(read.SaveAllToStorage(storage.get(), TRUE));
    ASSERT_TRUE(read.SerializeSignerKeyToStorage(storage.get(), TRUE));
    EXPECT_EQ(read.GetFlags(), CSign::kKeyOnCard);
    EXPECT_FALSE(read.IsIncomplete());
    ExpectPassword(read, "right", true);
    ExpectPassword(read, "wrong", false);

    // A null storage is refused with an error in the context.
    EXPECT_FALSE(read.SaveAllToStorage(nullptr, TRUE));
    EXPECT_EQ(context->GetError(), int(ids::kCantOpenFile));
}

// Three kinds of failed load are run against one object with known contents. Loading from slots
// must leave the font and the user data as they were, whereas loading from a file keeps those
// parts that were read before the failure.
TEST_F(KeysPart, FailedLoadsLeaveThePartsUnchanged) {
    CSign sign;
    MakeSigner(sign, "right");
    Slots slots(6);
    DWORD index = 0;
    ASSERT_EQ(sign.SerializeToBlobs(slots.slots.data(), &index, 5, FALSE), S_OK);

    CSign kept;
    kept.SetErrorHolder(context.get());
    const Bytes keptFont = {7, 7};
    kept.GetFontData()->SetFontData("Kept", keptFont.data(), 2);
    kept.GetUserData()->SetMonikerName("kept.doc");
    struct Case {
        const char* what;
        DWORD capacity;
        size_t damagedSlot;
        HRESULT result; // 0: whatever failure the Security object reports
        int error;
    };
    // Slot 6 does not exist among the five copied, so the first row damages nothing and fails for
    // lack of capacity alone. The other two halve the key set and the user data.
    const Case cases[] = {
        {"array already full", 0, 6, E_OUTOFMEMORY, int(ids::kInvalidClassName)},
        {"key set refused", 5, 0, 0, int(ids::kInvalidClassName)},
        {"user data cut short", 5, 1, E_FAIL, int(ids::kFileNotReadable)},
    };
    for (const Case& c : cases) {
        Slots copy(5);
        for (size_t i = 0; i < 5; ++i) {
            const RAW_SIGNDATA& from = slots.slots[i];
            const ULONG size = i == c.damagedSlot ? from.dwSize / 2 : from.dwSize;
            // Each round damages a copy of its own, because the original slots are needed whole
            // for the next round and for the file offset further down.
            copy.slots[i] = {size, static_cast<BYTE*>(CoTaskMemAlloc(size)), 0};
            std::memcpy(copy.slots[i].lpData, from.lpData, size);
            // The key set is also overwritten, so it is wrong in content as well as in length.
            if (i == c.damagedSlot && i == 0)
                std::memset(copy.slots[i].lpData, 0xEE, size);
        }
        index = 0;
        const HRESULT hr = kept.SerializeToBlobs(copy.slots.data(), &index, c.capacity, TRUE);
        EXPECT_TRUE(FAILED(hr)) << c.what;
        if (c.result != 0) {
            EXPECT_EQ(hr, c.result) << c.what;
        }
        EXPECT_EQ(context->GetError(), c.error) << c.what;
        EXPECT_EQ(kept.GetUserData()->GetMonikerName(), CString("kept.doc")) << c.what;
        EXPECT_EQ(kept.GetFontData()->GetName(), CString("Kept")) << c.what;
    }

    // A file that fails in its font record keeps the user data read before it, and the font as it was.
    const auto path = std::filesystem::path(std::getenv("TMPDIR")) / "keys.bin";
    ASSERT_TRUE(sign.SaveToFile(path.c_str()));
    const Bytes file = ReadFile(path);
    // The font record begins after the 11 bytes of the CSign header and the whole user data
    // record. Keeping 20 bytes of it leaves its 15-byte class header and 5 bytes more, so the
    // failure falls inside the font data.
    const size_t fontAt = 11 + slots.slots[1].dwSize;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(fontAt + 20));
    EXPECT_FALSE(kept.LoadFromFile(path.c_str()));
    EXPECT_EQ(context->GetError(), int(ids::kFileNotReadable));
    // The name changed from "kept.doc" to the stored one: the user data had been taken over before
    // the font failed.
    EXPECT_EQ(kept.GetUserData()->GetMonikerName(), CString("report.doc"));
    EXPECT_EQ(kept.GetFontData()->GetName(), CString("Kept"));

    // A key that cannot be enciphered anew stays as it was.
    CSecurityContext noKeySet;
    // The same key is moved to a context whose Security object was given no key set, so
    // enciphering has to fail.
    sign.SetErrorHolder(&noKeySet);
    const Bytes before(sign.GetEncipheredKey(), sign.GetEncipheredKey() + sign.GetEncipheredKeyLength());
    EXPECT_FALSE(sign.ReencryptPrivateKey(privateKey.data(), DWORD(privateKey.size()), "new"));
    EXPECT_EQ(Bytes(sign.GetEncipheredKey(), sign.GetEncipheredKey() + sign.GetEncipheredKeyLength()),
              before);
}

// Derives from ComTest and not from KeysTest, whose SetUp needs a working Security object to
// generate its key pair.
class KeysWithoutServer : public ComTest {};

TEST_F(KeysWithoutServer, KeyOperationsAnswerNothing) {
    CSecurityContext none;
    CSign sign;
    sign.SetErrorHolder(&none);
    BYTE* key = nullptr;
    DWORD length = 0;
    EXPECT_FALSE(sign.DecryptPrivateKey(&key, &length, "p"));
    EXPECT_EQ(none.GetError(), 0) << "without an enciphered key the Security object is not asked";
    const BYTE plain[] = {1, 2};
    // Now there is a key to encipher, so the Security object is asked for and its absence is
    // reported. The call before it gave up earlier and left the error at 0.
    EXPECT_FALSE(sign.CreateKeys("p", plain, 2, 0));
    EXPECT_EQ(none.GetError(), int(ids::kCantCreateSecurity));
    // An empty key is refused as well.
    EXPECT_FALSE(sign.CreateKeys("p", nullptr, 0, 0));
}

} // namespace
