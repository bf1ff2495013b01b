// The certificate object: what its signature covers, signing and verifying against a parent, the
// validity rules and the certificates of the older layout.
#include "certificate_fixture.h"
#include "signed_text.h"

using namespace corvane;
using namespace corvane::services;
using namespace corvane::services::testing;

namespace {

// Fails the test when the text cannot be built, so callers can compare results without checking
// for an error.
std::u16string signedText(ICertificate* certificate) {
    std::u16string text;
    EXPECT_EQ(buildSignedText(certificate, text), S_OK);
    return text;
}

// Gives each test an issuer of its own with a fresh key pair. A test may change the issuer, as
// VerifyingNeedsAParentKey does, without touching another test.
class Certificate : public CertificateTest {
protected:
    void SetUp() override {
        // Must come first: the key pair below is generated by the Security object made there.
        CertificateTest::SetUp();
        issuerKeys_ = generateKeyPair();
        CertificateText issuerText;
        issuerText.displayName = u"Issuer";
        issuerText.id = u"ISSUER";
        issuerText.publicKey = issuerKeys_.publicKey;
        issuer_ = standardCertificate(issuerText);
    }

    // A certificate of its own key pair, signed by the issuer unless `sign` is false.
    ComPtr<ICertificate> issued(CertificateText text, bool sign = true) {
        // Only the public half of the new pair is kept. The certificate is signed with the
        // issuer's private key, so its own is not needed.
        if (text.publicKey.empty())
            text.publicKey = generateKeyPair().publicKey;
        ComPtr<ICertificate> certificate = standardCertificate(text);
        if (sign) {
            EXPECT_EQ(signByIssuer(certificate.get()), S_OK);
        }
        return certificate;
    }

    // Can be called again on the same certificate. Tests do so after changing a signed field,
    // since the earlier signature no longer matches.
    HRESULT signByIssuer(ICertificate* certificate) {
        return certificate->Sign(security_.get(), issuerKeys_.privateKey.data(),
                                 ULONG(issuerKeys_.privateKey.size()));
    }

    // Checks against the public key that `issuer_` holds at the time of the call, not the one it
    // was made with.
    HRESULT verify(ICertificate* certificate) {
        return certificate->Verify(security_.get(), issuer_.get(), TRUE);
    }

    KeyPair issuerKeys_;
    ComPtr<ICertificate> issuer_;
};

// Each byte is written as two hexadecimal digits, the low one first, and numbers are
// little-endian. A length of 4 is the bytes 04 00 00 00 and so "40000000"; the letter "a" is 0x61
// and gives "16", followed by "00" for its high byte.
TEST_F(Certificate, SignedTextGivesEveryNameAndValueWithItsLength) {
    ComPtr<ICertificate> certificate = newCertificate();
    addText(certificate.get(), u"ab", u"A");
    addNumber(certificate.get(), u"c", 1);
    // "ab": 4 bytes, its UTF-16LE bytes, type 1, 2 bytes, "A"; "c": 2 bytes, name, type 2, 4 bytes, 1.
    EXPECT_EQ(signedText(certificate.get()), u"40000000"
                                             u"16002600"
                                             u"10000000"
                                             u"20000000"
                                             u"1400"
                                             u"20000000"
                                             u"3600"
                                             u"20000000"
                                             u"40000000"
                                             u"10000000");
    // A certificate without fields has no text to sign and gives an error, not an empty text.
    std::u16string text;
    EXPECT_EQ(buildSignedText(newCertificate().get(), text), E_UNEXPECTED);
}

// The tilde itself still belongs to the signed part: "ab~cd" is signed as 3 bytes, the last being
// 0x7E, written "e7". Without a tilde the whole value counts, so "abc" also has length 3.
TEST_F(Certificate, SigningPolicyIsSignedUpToItsFirstTilde) {
    const struct {
        std::vector<BYTE> policy;
        const char16_t* signedPart;
    } cases[] = {
        {{'a', 'b', '~', 'c', 'd'},
         u"30000000"
         u"1626e7"},
        {{'a', 'b', 'c'},
         u"30000000"
         u"162636"},
    };
    for (const auto& c : cases) {
        ComPtr<ICertificate> certificate = newCertificate();
        addBytes(certificate.get(), u"Sign Policy", c.policy);
        const std::u16string text = signedText(certificate.get());
        // Only the end of the text is compared: the value's type, then its length and bytes. The
        // field's name stands before them.
        EXPECT_TRUE(text.ends_with(std::u16string(u"50000000") + c.signedPart))
            << std::string(text.begin(), text.end());
    }
}

TEST_F(Certificate, SignatureFieldsAndHandlesAreNamedButNotSigned) {
    ComPtr<ICertificate> certificate = issued({});
    const std::u16string before = signedText(certificate.get());
    // Signing writes these two fields itself. If their values were part of the text, the signature
    // would change what it signs and could never verify.
    setBytes(certificate.get(), u"Certificate Hash", {1, 2, 3});
    setNumber(certificate.get(), u"CertHash length", 3);
    EXPECT_EQ(signedText(certificate.get()), before);

    // The key is signed: another key is another text.
    setBytes(certificate.get(), u"Public Key", generateKeyPair().publicKey);
    EXPECT_NE(signedText(certificate.get()), before);

    // A renamed signature field changes the text.
    ComPtr<ICertificate> renamed = issued({});
    const std::u16string named = signedText(renamed.get());
    ULONG index = 0;
    // "Certificate Hash" is the last of the nineteen fields, so the one added after its removal
    // takes the same place. The texts then differ only by the small "h" in the name.
    ASSERT_EQ(renamed->GetFieldIndex(const_cast<WCHAR*>(u"Certificate Hash"), &index), S_OK);
    ASSERT_EQ(renamed->RemoveField(index), S_OK);
    addBytes(renamed.get(), u"Certificate hash", {});
    EXPECT_NE(signedText(renamed.get()), named);
}

TEST_F(Certificate, SignsAndVerifiesAgainstItsParent) {
    // Sign must keep the length field in step with the signature it stores, here 256 bytes.
    ComPtr<ICertificate> certificate = issued({});
    EXPECT_EQ(numberOf(certificate.get(), u"CertHash length"),
              bytesOf(certificate.get(), u"Certificate Hash").size());
    EXPECT_EQ(bytesOf(certificate.get(), u"Certificate Hash").size(), 256u);
    EXPECT_EQ(verify(certificate.get()), S_OK);

    // Another issuer's key does not verify it.
    CertificateText otherText;
    // The other parent is a complete certificate with a usable key, so the result comes from the
    // signature check and not from a missing key.
    otherText.publicKey = generateKeyPair().publicKey;
    EXPECT_EQ(certificate->Verify(security_.get(), standardCertificate(otherText).get(), TRUE),
              AMBR_E_BAD_SIGNATURE);
}

// The certificate's own key is part of the signed text. Replacing it leaves the stored signature
// in place, but the text built for verification is now another.
TEST_F(Certificate, ReplacedKeyBreaksTheIssuersSignature) {
    ComPtr<ICertificate> certificate = issued({});
    const KeyPair attacker = generateKeyPair();
    setBytes(certificate.get(), u"Public Key", attacker.publicKey);
    EXPECT_EQ(verify(certificate.get()), AMBR_E_BAD_SIGNATURE);
}

// Joined without lengths, "ab" and "c" would read the same as "a" and "bc". The signed lengths
// tell them apart: 4 and 2 bytes become 2 and 4.
TEST_F(Certificate, ValueShiftedAcrossAFieldBoundaryBreaksTheSignature) {
    ComPtr<ICertificate> certificate = issued({});
    setText(certificate.get(), u"Owner name", u"ab");
    setText(certificate.get(), u"Organization", u"c");
    // The changes above came after issued() had signed, so a new signature is needed before the
    // valid state can be checked.
    ASSERT_EQ(signByIssuer(certificate.get()), S_OK);
    ASSERT_EQ(verify(certificate.get()), S_OK);
    setText(certificate.get(), u"Owner name", u"a");
    setText(certificate.get(), u"Organization", u"bc");
    EXPECT_EQ(verify(certificate.get()), AMBR_E_BAD_SIGNATURE);
}

// The signature must cover the UTF-16 units themselves. Were the text converted to a code page
// without these letters first, both names would sign alike and the change would go unnoticed.
TEST_F(Certificate, TextsTheCodePageCannotCarryAreSignedWhole) {
    CertificateText text;
    text.displayName = u"\u0418\u0432\u0430\u043D";
    ComPtr<ICertificate> certificate = issued(text);
    ASSERT_EQ(verify(certificate.get()), S_OK);
    // Same length, same code-page form ("????"), other letters.
    setText(certificate.get(), u"Display name", u"\u041F\u0451\u0442\u0440");
    EXPECT_EQ(verify(certificate.get()), AMBR_E_BAD_SIGNATURE);
}

TEST_F(Certificate, SigningNeedsTheCertificatesOwnKeyAndADisplayName) {
    // An empty key and a missing key field are different cases. The empty one gives E_UNEXPECTED
    // and leaves no signature behind; the missing one gives back the field list's own error,
    // E_OUTOFMEMORY.
    ComPtr<ICertificate> keyless = issued({}, false);
    setBytes(keyless.get(), u"Public Key", {});
    EXPECT_EQ(signByIssuer(keyless.get()), E_UNEXPECTED);
    EXPECT_TRUE(bytesOf(keyless.get(), u"Certificate Hash").empty());

    ComPtr<ICertificate> noKeyField = newCertificate();
    addText(noKeyField.get(), u"Display name", u"x");
    EXPECT_EQ(signByIssuer(noKeyField.get()), E_OUTOFMEMORY);

    CertificateText unnamed;
    unnamed.displayName = u"";
    EXPECT_EQ(signByIssuer(issued(unnamed, false).get()), E_UNEXPECTED);
}

TEST_F(Certificate, ValidityDatesAndTheUnsignedEditorPeriod) {
    // The time is read once for the whole table, while Verify runs later, after keys have been
    // generated. The margins of 100 and 120 seconds keep a slow run from crossing a limit.
    const DWORD t = now();
    const struct {
        const char* what;
        std::u16string role;
        DWORD validFrom, validTo;
        bool sign;
        HRESULT result;
    } cases[] = {
        {"signed, within its dates", u"Signer certificate", t - 100, t + 100, true, S_OK},
        {"not yet valid", u"Signer certificate", t + 100, t + 200, true, AMBR_E_CERT_TIME},
        {"expired", u"Signer certificate", t - 200, t - 100, true, AMBR_E_CERT_TIME},
        {"unsigned", u"Signer certificate", t - 100, t + 100, false, AMBR_E_CERT_UNSIGNED},
        {"unsigned editor inside 30 days", u"Ambrel editor certificate", t - kThirtyDays + 120, t + 100,
         false, AMBR_E_CERT_UNSIGNED},
        {"unsigned editor after 30 days", u"Ambrel editor certificate", t - kThirtyDays - 1, t + 100, false,
         AMBR_E_CERT_TIME},
        {"signed editor after 30 days", u"Ambrel editor certificate", t - kThirtyDays - 1, t + 100, true,
         S_OK},
    };
    // The editor starting at t - 30 days + 120 has 120 seconds of its period left and is merely
    // unsigned. The one starting at t - 30 days - 1 is a second past it and fails by time, though
    // its end date is still ahead. A signature lifts that limit, as the last case shows.
    for (const auto& c : cases) {
        CertificateText text;
        text.role = c.role;
        text.validFrom = c.validFrom;
        text.validTo = c.validTo;
        EXPECT_EQ(verify(issued(text, c.sign).get()), c.result) << c.what;
    }
}

// A signature over the older layout left the dates and the key unsigned: it is refused, never taken for
// no signature at all; without one the certificate is unsigned as any other.
TEST_F(Certificate, SignaturesOverTheOlderLayoutAreRefusedUntilSignedAgain) {
    // The mark alone does not make a certificate refused: with no signature present the result is
    // the usual one for an unsigned certificate.
    ComPtr<ICertificate> unsignedOlder = issued({}, false);
    ASSERT_EQ(unsignedOlder->SetFromOld(1), S_OK);
    EXPECT_EQ(verify(unsignedOlder.get()), AMBR_E_CERT_UNSIGNED);

    ComPtr<ICertificate> certificate = issued({});
    // Only the mark is set; the signature from issued() stays as it was and would verify without
    // it. The refusal below therefore comes from the mark.
    ASSERT_EQ(certificate->SetFromOld(1), S_OK);
    LONG fromOld = 0;
    EXPECT_EQ(certificate->GetFromOld(&fromOld), S_OK);
    EXPECT_EQ(fromOld, 1);
    EXPECT_EQ(verify(certificate.get()), AMBR_E_BAD_SIGNATURE);

    // Signing replaces the signature and clears the mark, which is what makes the certificate
    // verify again.
    ASSERT_EQ(signByIssuer(certificate.get()), S_OK);
    EXPECT_EQ(certificate->GetFromOld(&fromOld), S_OK);
    EXPECT_EQ(fromOld, 0);
    EXPECT_EQ(verify(certificate.get()), S_OK);
}

TEST_F(Certificate, VerifyingNeedsAParentKey) {
    ComPtr<ICertificate> certificate = issued({});
    setBytes(issuer_.get(), u"Public Key", {});
    EXPECT_EQ(verify(certificate.get()), E_UNEXPECTED);
    // The parent's key is still empty here, so E_POINTER shows that the null Security object is
    // noticed before the key.
    EXPECT_EQ(certificate->Verify(nullptr, issuer_.get(), TRUE), E_POINTER);
}

TEST_F(Certificate, TrustModeIsAlwaysUndefined) {
    ComPtr<ICertificate> certificate = newCertificate();
    // Starts at another value than the expected one, so the check fails if the call writes
    // nothing.
    TRUST_MODE mode = TR_NoTrust;
    EXPECT_EQ(certificate->GetTrustMode(&mode), S_OK);
    EXPECT_EQ(mode, TR_Undefined);
    EXPECT_EQ(certificate->GetTrustMode(nullptr), E_UNEXPECTED);
}

TEST_F(Certificate, AnAddressInTheX509FieldIsNeverTrusted) {
    // A certificate that claims a context by a number in "X509 pointer" but holds no X509 certificate is
    // verified as one of the suite's own, and no context is found for it.
    ComPtr<ICertificate> certificate = issued({});
    // Adding a field after signing changes the signed text, if only by its name, so the
    // certificate is signed again before it is verified.
    addNumber(certificate.get(), u"X509 pointer", 0x7FFF1234);
    ASSERT_EQ(signByIssuer(certificate.get()), S_OK);
    EXPECT_EQ(verify(certificate.get()), S_OK);

    BYTE* signature = nullptr;
    ULONG length = 0;
    WCHAR text[] = u"text";
    // The four X509 operations need a context. The field is there but leads to none, so each gives
    // E_FAIL and the number is not used as an address.
    EXPECT_EQ(certificate->SignTextX509(security_.get(), text, &signature, &length), E_FAIL);
    EXPECT_EQ(certificate->VerifyTextX509(security_.get(), text, nullptr, 0), E_FAIL);
    EXPECT_EQ(certificate->VerifyX509ByIssuer(security_.get(), nullptr), E_FAIL);
    EXPECT_EQ(certificate->SignX509(security_.get(), certificate.get()), E_FAIL);
    // Without the field the field list's error comes back.
    EXPECT_EQ(issuer_->SignTextX509(security_.get(), text, &signature, &length), E_OUTOFMEMORY);
}

} // namespace
