// CUserData: the signer's identity and history (names, times, the document that last recorded the
// inkmark, the X509-signer flag), the signer's public key and a signature over the signer's password that
// checks a password without the private key. The signer name and description are stored enciphered.
#pragma once

#include "corvane/engine/part_records.h"

#include <span>

// The visible values, as callers read and set them.
struct CUserInfo {
    CString signerName;
    CTime created;
    CString monikerName;
    CTime modified;
    CString description;
};

class CUserData : public CObject {
    DECLARE_SERIAL(CUserData)
public:
    CUserData() = default;
    // Copies every field, the error holder included.
    CUserData(const CUserData& other) = default;
    CUserData& operator=(const CUserData& other) = default;
    ~CUserData() override = default;

    // 0 when the signer name is empty.
    BOOL GetUserData(CUserInfo* out) const;
    // The five visible values, whatever they hold.
    CUserInfo GetInfo() const { return {signerName_, created_, monikerName_, modified_, description_}; }
    // Replace the five values, then make the password signature (SetPassword / SetPasswordSignature).
    [[nodiscard]] BOOL SetUserData(const CUserInfo& info, const CString& password, const BYTE* privateKey,
                                   DWORD privateKeyLength, const BYTE* publicKey, DWORD publicKeyLength);
    [[nodiscard]] BOOL SetUserDataKeepKey(const CUserInfo& info, const CString& password,
                                          const BYTE* privateKey, DWORD privateKeyLength);

    // The private key is the keys part's enciphered key, enciphered under `password` by the same Security
    // object, which deciphers it to sign. The signature covers PasswordCheckCode(password, public key).
    // SetPassword signs with the given public key and keeps a copy of it; SetPasswordSignature uses the
    // stored one. On failure the old signature and public key stay, and the part refuses to store its record
    // (ids::kSignVerifyTextFailed) until a password signature succeeds or a record is loaded: a saved key
    // must never stand under a password that the check refuses.
    [[nodiscard]] BOOL SetPassword(const CString& password, const BYTE* privateKey, DWORD privateKeyLength,
                                   const BYTE* publicKey, DWORD publicKeyLength);
    [[nodiscard]] BOOL SetPasswordSignature(const CString& password, const BYTE* privateKey,
                                            DWORD privateKeyLength);
    BOOL PasswordSignatureFailed() const { return signatureFailed_; }
    // 1 when the stored signature verifies for `password`.
    BOOL CheckPassword(const CString& password);
    // A wide password enters only through PasswordFromWide (password_text.h), never as a '?'-folded CString.
    BOOL SetUserData(const CUserInfo&, LPCWSTR, const BYTE*, DWORD, const BYTE*, DWORD) = delete;
    BOOL SetUserDataKeepKey(const CUserInfo&, LPCWSTR, const BYTE*, DWORD) = delete;
    BOOL SetPassword(LPCWSTR, const BYTE*, DWORD, const BYTE*, DWORD) = delete;
    BOOL SetPasswordSignature(LPCWSTR, const BYTE*, DWORD) = delete;
    BOOL CheckPassword(LPCWSTR) = delete;
    // Nonzero when there is a signature; the pointer is the part's own buffer.
    BOOL GetPasswordSignature(BYTE** out, DWORD* length);

    const CString& GetMonikerName() const { return monikerName_; }
    void SetMonikerName(const CString& name) { monikerName_ = name; }
    const CString& GetSignerName() const { return signerName_; }
    CTime GetCreated() const { return created_; }
    BOOL IsX509Signer() const { return x509Signer_ != 0; }
    void SetX509Signer(BOOL value) { x509Signer_ = DWORD(value); }
    // 1 without a signer name, a public key or a password signature.
    BOOL IsIncomplete() const;

    void SetErrorHolder(CSecurityContext* context) { holder_ = context; }

    // Needs an error holder. A failed load keeps every earlier value (the X509-signer flag, read last, is 0
    // when an older record ends before it).
    void Serialize(CArchive& ar) override;
    BOOL SerializeToStorage(IStorage* storage, BOOL loading);
    HRESULT SerializeToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading);
    BOOL SaveToFile(const char* path);
    BOOL LoadFromFile(const char* path);

private:
    void SetInfo(const CUserInfo& info);
    BOOL SignPassword(const CString& password, const BYTE* privateKey, DWORD privateKeyLength,
                      std::span<const BYTE> publicKey);
    void Store(CArchive& ar, CSecurityContext& context);
    void Load(CArchive& ar, CSecurityContext& context);

    std::vector<BYTE> publicKey_;
    std::vector<BYTE> passwordSignature_;
    CString signerName_;
    CTime created_;
    CString monikerName_;
    CTime modified_;
    CString description_;
    DWORD x509Signer_ = 0;
    bool signatureFailed_ = false;
    CSecurityContext* holder_ = nullptr;
};
