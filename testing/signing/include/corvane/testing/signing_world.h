// Signers as tests and benchmarks meet them: a master pair of the test's own, made with its private keys by
// corvane-make-masters and named in CORVANE_MASTERS; an issuer certificate under one of those masters,
// registered as a trusted editor or not; and signers' inkmark files, each with a key pair under a password,
// user data with its password signature, a font, caption texts, and the chain of master copy, issuer and
// signer with every signature real. COM must be initialised and the three servers registered; a step that
// fails throws std::runtime_error.
#pragma once

#include "corvane/base/types.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class CCardNumberList;
struct IEnumCertificate;
class CCryptData;
class CSecurityContext;

namespace corvane::testing {

struct KeyBlobs {
    std::vector<BYTE> publicKey;
    std::vector<BYTE> privateKey;
};

struct SignerSpec {
    // The signer's name in the certificate, the user data and the first caption line, and the font's face.
    std::string name = "Dana Signer";
    std::string faceName = "Inkmark Dana";
    std::string password = "Secret 1";
    // The inkmark's font under its face name; without bytes, `fontBytes` bytes that are no font.
    std::vector<BYTE> font;
    size_t fontBytes = 600;
    // Whether the issuer is registered as a trusted editor when the file is made.
    bool registerIssuer = true;
    // The chain hangs from the master that the engine's lists do not load first ("Ambrel").
    bool underOtherMaster = false;
    // Bindings with plain values, enciphered under the password into the inkmark's token list.
    CCardNumberList* tokens = nullptr;
    // The signer certificate's "Sign Policy" field; none when empty.
    std::string signPolicy;
    // An X509 signer's list (borrowed), whose last certificate, a "MY" certificate with its key, signs for
    // the signer: its key is the one the issuer certifies, and the list goes into the inkmark.
    IEnumCertificate* x509List = nullptr;
    // The issuer is an attacker's, made with nothing but the public masters file: a key of its own, signed
    // by nobody (an unsigned issuer counts for its first thirty days), under the id and display name below,
    // which an attacker copies from an issuer the victim trusts.
    bool attackersIssuer = false;
    std::string issuerId = "ISSUER-1";
    std::string issuerName = "Test Issuer";
};

class SigningWorld {
public:
    SigningWorld();
    ~SigningWorld();
    SigningWorld(const SigningWorld&) = delete;
    SigningWorld& operator=(const SigningWorld&) = delete;

    // A new signer's inkmark file at `path`; the signer's key pair is Signer() until the next one.
    void MakeInkmark(const SignerSpec& spec, const std::filesystem::path& path);
    const KeyBlobs& Signer() const { return signer_; }
    // The issuer is no longer a trusted editor of this user.
    void ForgetIssuer();

private:
    KeyBlobs NewKeyPair();

    std::unique_ptr<CSecurityContext> context_;
    std::filesystem::path folder_;
    KeyBlobs masters_[2]; // the engine's first master, and the other
    KeyBlobs issuer_;
    // One issuer certificate in every file of the world: the same fields, its dates included.
    DWORD issuedAt_;
    KeyBlobs signer_;
};

// The embedded state of a document as a holder keeps it: its own record (three DWORDs of control data), then
// the inkmark's records, with a slot left for the identifier list.
using Records = std::vector<std::vector<BYTE>>;
Records SaveEmbeddedState(CCryptData& ink);
// The inkmark's records of `state` read into `ink`: SerializeToBlobs' result.
HRESULT LoadEmbeddedState(CCryptData& ink, const Records& state);

} // namespace corvane::testing
