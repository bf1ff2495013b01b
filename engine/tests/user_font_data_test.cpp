// The font data and user data records, and the signer's password signature.
#include "corvane/engine/font_data.h"
#include "corvane/engine/password_check.h"
#include "corvane/engine/string_ids.h"
#include "corvane/engine/user_data.h"
#include "keys_fixture.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace corvane::engine;
using namespace corvane::engine::testing;

namespace {

// The records report errors to the base fixture's `context` through SetErrorHolder, so the tests
// judge a Store or Load by GetError.
class FontAndUserData : public KeysTest {
protected:
    // The private key is enciphered under the same password that SetUserData gets, because the
    // password signature is made with that key. The check is an EXPECT, since ASSERT cannot return
    // from a function that yields a value.
    CUserData SignedUser(const char* password) {
        CUserData user;
        user.SetErrorHolder(context.get());
        const Bytes key = Encipher(password, privateKey);
        const CUserInfo info{"Dana Signer", CTime(1000), "report.doc", CTime(2000), "for contracts"};
        EXPECT_TRUE(user.SetUserData(info, password, key.data(), DWORD(key.size()), publicKey.data(),
                                     DWORD(publicKey.size())));
        return user;
    }

    // Compares the signature bytes too, so a replaced signature shows even when the names and
    // times agree.
    void ExpectSameUser(CUserData& a, CUserData& b) {
        CUserInfo x, y;
        ASSERT_TRUE(a.GetUserData(&x));
        ASSERT_TRUE(b.GetUserData(&y));
        EXPECT_EQ(x.signerName, y.signerName);
        EXPECT_EQ(x.created, y.created);
        EXPECT_EQ(x.monikerName, y.monikerName);
        EXPECT_EQ(x.modified, y.modified);
        EXPECT_EQ(x.description, y.description);
        BYTE* sa = nullptr;
        BYTE* sb = nullptr;
        DWORD la = 0, lb = 0;
        a.GetPasswordSignature(&sa, &la);
        b.GetPasswordSignature(&sb, &lb);
        EXPECT_EQ(Bytes(sa, sa + la), Bytes(sb, sb + lb));
        EXPECT_EQ(a.IsX509Signer(), b.IsX509Signer());
    }
};

TEST_F(FontAndUserData, FontRecordHoldsTwoItemsOfOneCall) {
    const Bytes font = {0, 1, 0, 0, 9, 8, 7};
    for (const char* name : {"", "Inkmark Dana"}) {
        CFontData data;
        data.SetErrorHolder(context.get());
        data.SetFontData(name, font.data(), DWORD(font.size()));
        const Bytes bytes = Store(data);
        ASSERT_EQ(context->GetError(), 0) << name;
        // The class header takes 15 bytes: the new-class tag 0xFFFF, schema 1, the name length 9
        // and nine letters without a NUL.
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 15),
                  Concat({{0xFF, 0xFF, 1, 0, 9, 0}, Ascii("CFontData")}));
        const DWORD nameLength = DWORD(std::strlen(name));
        EXPECT_EQ(DwordAt(bytes, 15), nameLength) << name;
        EXPECT_EQ(DwordAt(bytes, 19), nameLength + 1) << "the NUL is enciphered too";
        // Each item is its plain length, its enciphered length and the enciphered bytes. For
        // "Inkmark Dana" the lengths are 12 and 13, so the font item starts at 23 + 13 = 36 and
        // the record ends at 36 + 8 + 7 = 51.
        const size_t second = 23 + nameLength + 1;
        EXPECT_EQ(DwordAt(bytes, second), font.size());
        EXPECT_EQ(DwordAt(bytes, second + 4), font.size());
        EXPECT_EQ(bytes.size(), second + 8 + font.size());

        CFontData read;
        read.SetErrorHolder(context.get());
        Load(read, bytes);
        ASSERT_EQ(context->GetError(), 0);
        EXPECT_EQ(read.GetName(), CString(name));
        CFontInfo info;
        EXPECT_EQ(read.GetFontData(&info), *name != 0) << "an unnamed font counts as no font";
        EXPECT_EQ(read.IsEmpty(), *name == 0);
    }
}

TEST_F(FontAndUserData, UserRecordLayoutAndOlderRecordWithoutTheX509Flag) {
    CUserData user = SignedUser("pass");
    user.SetMonikerName("");
    user.SetX509Signer(TRUE);
    const Bytes bytes = Store(user);
    ASSERT_EQ(context->GetError(), 0);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 15),
              Concat({{0xFF, 0xFF, 1, 0, 9, 0}, Ascii("CUserData")}));
    // The lengths of key and signature follow the header and the two text items: 15 + (8 + 12) +
    // (8 + 14) = 57, where 12 and 14 are the 11 and 13 characters with their NULs.
    size_t at = 15 + 8 + 12 + 8 + 14; // both enciphered texts
    EXPECT_EQ(DwordAt(bytes, 15), 11u);
    EXPECT_EQ(DwordAt(bytes, 15 + 8 + 12), 13u);
    EXPECT_EQ(DwordAt(bytes, at), publicKey.size());
    const DWORD signatureLength = DwordAt(bytes, at + 4);
    at += 8;
    EXPECT_EQ(Bytes(bytes.begin() + at, bytes.begin() + at + publicKey.size()), publicKey);
    at += publicKey.size() + signatureLength;
    EXPECT_EQ(DwordAt(bytes, at), 1000u);
    EXPECT_EQ(DwordAt(bytes, at + 4), 2000u);
    EXPECT_EQ(Bytes(bytes.begin() + at + 8, bytes.end()), Bytes({0, 0, 0, 0, 0, 1, 0, 0, 0}))
        << "an empty moniker is its length and a NUL, then the X509 flag";

    CUserData read;
    read.SetErrorHolder(context.get());
    Load(read, bytes);
    ASSERT_EQ(context->GetError(), 0);
    ExpectSameUser(read, user);
    EXPECT_TRUE(read.CheckPassword("pass"));

    // The flag is the record's last DWORD. Without it the load must succeed and also clear the
    // TRUE that the previous load left in `read`.
    Load(read, Bytes(bytes.begin(), bytes.end() - 4));
    EXPECT_EQ(context->GetError(), 0);
    EXPECT_FALSE(read.IsX509Signer());
}

TEST_F(FontAndUserData, FailedLoadsKeepEveryValue) {
    CUserData user = SignedUser("pass");
    const Bytes userBytes = Store(user);
    CFontData font;
    font.SetErrorHolder(context.get());
    const Bytes fontBytes = {1, 2, 3, 4};
    font.SetFontData("Face", fontBytes.data(), 4);
    const Bytes fontRecord = Store(font);

    CUserData other = SignedUser("other");
    other.SetMonikerName("kept.doc");
    CUserData before = other;
    // Every cut up to the moniker's NUL, and lengths that cannot be there.
    std::vector<Bytes> bad;
    // The bound leaves out the cut at size - 4, which drops just the X509 flag and is a valid
    // older record. The longest bad cut is one byte shorter and lacks the moniker's NUL.
    for (size_t length = 1; length < userBytes.size() - 4; ++length)
        bad.emplace_back(userBytes.begin(), userBytes.begin() + length);
    const size_t lengths = 15 + 8 + 12 + 8 + 14;
    // These are the lengths of the public key, the signature and the moniker. The last is found
    // from the end: 4 bytes of flag, 11 of "report.doc" with its NUL, and the 4 of the length
    // itself.
    for (const size_t offset : {lengths, lengths + 4, userBytes.size() - 4 - 11 - 4}) {
        Bytes lying = userBytes;
        // Lengths are little-endian, so offset + 3 is the top byte and the length becomes at least
        // 0x7F000000, far past the end of the record.
        lying[offset + 3] = 0x7F;
        bad.push_back(lying);
    }
    for (const Bytes& record : bad) {
        // The same object takes each bad record in turn, so a field overwritten before the error
        // was found shows up in the comparison with `before`.
        Load(other, record);
        EXPECT_NE(context->GetError(), 0) << record.size();
        ExpectSameUser(other, before);
        EXPECT_EQ(other.GetMonikerName(), CString("kept.doc"));
    }
    EXPECT_TRUE(other.CheckPassword("other"));

    CFontData kept;
    kept.SetErrorHolder(context.get());
    const Bytes keptBytes = {5, 6};
    kept.SetFontData("Kept", keptBytes.data(), 2);
    // The font record has no optional tail, so even a cut of one byte must fail.
    for (size_t length = 1; length < fontRecord.size(); ++length) {
        Load(kept, Bytes(fontRecord.begin(), fontRecord.begin() + length));
        EXPECT_NE(context->GetError(), 0);
    }
    Bytes lying = fontRecord;
    // The font item starts at 15 + 8 + 5 = 28 and its second length at 32. That length becomes
    // 0x70, or 112, with only 4 bytes left in the record.
    lying[15 + 8 + 5 + 4] = 0x70; // the font item's enciphered length
    Load(kept, lying);
    EXPECT_EQ(context->GetError(), int(ids::kFileNotReadable));
    CFontInfo info;
    ASSERT_TRUE(kept.GetFontData(&info));
    EXPECT_EQ(info.faceName, CString("Kept"));
    EXPECT_EQ(Bytes(info.fontBytes, info.fontBytes + info.fontLength), keptBytes);
}

TEST_F(FontAndUserData, PasswordSignatureTable) {
    CUserData user = SignedUser("right");
    struct Case {
        const char* password;
        bool checks;
    };
    for (const Case& c : {Case{"right", true}, Case{"wrong", false}, Case{"", false}, Case{"Right", false}})
        EXPECT_EQ(user.CheckPassword(c.password), c.checks) << c.password;

    // The signature is made over the slow derivation, never over the password's bytes.
    BYTE* signature = nullptr;
    DWORD signatureLength = 0;
    ASSERT_TRUE(user.GetPasswordSignature(&signature, &signatureLength));
    std::u16string wide = u"right";
    BYTE raw[] = {'r', 'i', 'g', 'h', 't', 0};
    // Text, key and signature are the same here and in the call below; only the checked bytes
    // differ. The success below shows that this failure comes from the raw password and not from a
    // wrong key or text.
    EXPECT_FALSE(SUCCEEDED(Security()->VerifyText(wide.data(), publicKey.data(), ULONG(publicKey.size()), raw,
                                                  sizeof raw, signature, signatureLength)));
    Bytes code = PasswordCheckCode("right", publicKey);
    EXPECT_EQ(code.size(), 32u);
    EXPECT_TRUE(
        SUCCEEDED(Security()->VerifyText(wide.data(), publicKey.data(), ULONG(publicKey.size()), code.data(),
                                         ULONG(code.size()), signature, signatureLength)));

    // A change of password: the key enciphered under the new password signs it; the old one stops working.
    const Bytes newKey = Encipher("new", privateKey);
    // The old password is not asked for: the private key has to decipher under the new one, and
    // the unchanged public key then verifies the new signature.
    ASSERT_TRUE(user.SetPasswordSignature("new", newKey.data(), DWORD(newKey.size())));
    EXPECT_TRUE(user.CheckPassword("new"));
    EXPECT_FALSE(user.CheckPassword("right"));
}

TEST_F(FontAndUserData, FailedPasswordSignatureKeepsTheOldOneAndRefusesToStore) {
    CUserData user = SignedUser("right");
    const Bytes keyUnderRight = Encipher("right", privateKey);
    struct Case {
        const char* what;
        const char* password;
        Bytes key;
    };
    const Case cases[] = {
        {"key enciphered under another password", "new", keyUnderRight},
        {"plain key handed in", "new", privateKey},
        {"empty password for an enciphered key", "", keyUnderRight},
        {"no key", "new", {}},
    };
    // A failed attempt leaves the old signature working but marks the record, and Store then
    // reports an error until a later SetPasswordSignature succeeds.
    for (const Case& c : cases) {
        EXPECT_FALSE(user.SetPasswordSignature(c.password, c.key.data(), DWORD(c.key.size()))) << c.what;
        EXPECT_TRUE(user.PasswordSignatureFailed());
        EXPECT_TRUE(user.CheckPassword("right")) << c.what;
        EXPECT_FALSE(user.CheckPassword(c.password)) << c.what;
        Store(user);
        EXPECT_EQ(context->GetError(), int(ids::kSignVerifyTextFailed)) << c.what;
    }
    EXPECT_FALSE(user.SetPassword("right", keyUnderRight.data(), DWORD(keyUnderRight.size()), nullptr, 0));
    EXPECT_TRUE(user.CheckPassword("right")) << "a null public key leaves signature and key in place";

    // A success clears the mark, even with the password unchanged, and storing works again.
    ASSERT_TRUE(user.SetPasswordSignature("right", keyUnderRight.data(), DWORD(keyUnderRight.size())));
    EXPECT_FALSE(user.PasswordSignatureFailed());
    Store(user);
    EXPECT_EQ(context->GetError(), 0);
}

TEST_F(FontAndUserData, ItemsMovedOutOfTheirCallDoNotDecipher) {
    CUserData user = SignedUser("pass");
    const Bytes bytes = Store(user);
    // Both texts are 11 and 13 characters; put the description's item first, the name's second.
    const size_t first = 15, second = 15 + 8 + 12, end = second + 8 + 14;
    // Each item moves whole, with its own lengths: 20 bytes from 15 and 22 from 35. The lengths
    // stay consistent and the rest still starts at 57, so only the order within the call is wrong.
    Bytes swapped = Concat(
        {Bytes(bytes.begin(), bytes.begin() + first), Bytes(bytes.begin() + second, bytes.begin() + end),
         Bytes(bytes.begin() + first, bytes.begin() + second), Bytes(bytes.begin() + end, bytes.end())});
    CUserData read;
    read.SetErrorHolder(context.get());
    Load(read, swapped);
    CUserInfo info;
    // Whether the load fails or yields garbled text is left open; what must not happen is a text
    // appearing intact in the other's field.
    read.GetUserData(&info);
    EXPECT_NE(info.signerName, CString("for contracts"));
    EXPECT_NE(info.description, CString("Dana Signer"));
}

class NoServer : public ComTest {};

TEST_F(NoServer, PartsNeedTheSecurityObject) {
    CSecurityContext none; // no server is registered in this test's registry
    CUserData user;
    user.SetErrorHolder(&none);
    user.SetMonikerName("x");
    EXPECT_FALSE(user.CheckPassword("p"));
    Store(user);
    EXPECT_EQ(none.GetError(), int(ids::kCantAccessCsp)) << "storing user data has an error of its own";
    CFontData font;
    font.SetErrorHolder(&none);
    Store(font);
    EXPECT_EQ(none.GetError(), int(ids::kCantCreateSecurity));
    CUserData read;
    read.SetErrorHolder(&none);
    // Written by hand, since nothing can be enciphered without the server: two items of plain
    // length 0 and enciphered length 1. The record stops after them, yet the error must name the
    // missing security object and not the early end.
    const Bytes record = Concat({{0xFF, 0xFF, 1, 0, 9, 0},
                                 Ascii("CUserData"),
                                 {0, 0, 0, 0, 1, 0, 0, 0, 0x5A, 0, 0, 0, 0, 1, 0, 0, 0, 0x5B}});
    Load(read, record);
    EXPECT_EQ(none.GetError(), int(ids::kCantCreateSecurity));
}

} // namespace
