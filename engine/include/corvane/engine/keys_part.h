// CSign: the keys part of an inkmark. It owns the signer's user data and font data, embeds the caption
// settings and object states, and keeps the signer's private key enciphered under the signer's password by
// the Security object of its error holder, which also holds the key set (exchange pair and session key).
#pragma once

#include "corvane/engine/caption_settings.h"
#include "corvane/engine/font_data.h"
#include "corvane/engine/object_states.h"
#include "corvane/engine/user_data.h"

#include <memory>

class CSign : public CObject {
    DECLARE_SERIAL(CSign)
public:
    // Bits of the flags.
    static constexpr DWORD kMakeInitKey = 1;
    static constexpr DWORD kKeyOnCard = 4;
    static constexpr DWORD kHasTokenList = 8;

    CSign();
    CSign(const CSign&) = delete;
    CSign& operator=(const CSign&) = delete;
    ~CSign() override;

    // Lent to all four parts as well.
    void SetErrorHolder(CSecurityContext* context);

    CUserData* GetUserData() { return userData_.get(); }
    CFontData* GetFontData() { return fontData_.get(); }
    CWatermark* GetWatermark() { return &watermark_; }
    CObjectState* GetObjectStates() { return &objectStates_; }
    // Copies into the owned parts, error holders included; the owner lends its holder again afterwards.
    void SetUserData(const CUserData& data) { *userData_ = data; }
    void SetFontData(const CFontData& data) { *fontData_ = data; }
    void SetWatermark(const CWatermark& watermark) { watermark_ = watermark; }
    void SetObjectStates(const CObjectState& states) { objectStates_ = states; }

    // 1 without a font or with incomplete user data.
    BOOL IsIncomplete() const;
    DWORD GetFlags() const { return flags_; }
    void SetFlags(DWORD flags) { flags_ = flags; }
    BOOL IsX509Signer() const { return userData_->IsX509Signer(); }
    void SetX509Signer(BOOL value) { userData_->SetX509Signer(value); }

    // Makes a new key set in the Security object and enciphers `key` under `password` (with a new init key
    // when `flags` has kMakeInitKey). The flags field itself is left to SetFlags.
    [[nodiscard]] BOOL CreateKeys(const CString& password, const BYTE* key, DWORD length, DWORD flags);
    // The plain private key in new task memory, which the caller frees. 0 without an enciphered key, and
    // for a password that does not decipher it to a private key blob.
    [[nodiscard]] BOOL DecryptPrivateKey(BYTE** key, DWORD* length, const CString& password);
    // Enciphers `key` under `newPassword`; on failure the earlier enciphered key stays.
    [[nodiscard]] BOOL ReencryptPrivateKey(const BYTE* key, DWORD length, const CString& newPassword);
    // A wide password enters only through PasswordFromWide (password_text.h), never as a '?'-folded CString.
    BOOL CreateKeys(LPCWSTR, const BYTE*, DWORD, DWORD) = delete;
    BOOL DecryptPrivateKey(BYTE**, DWORD*, LPCWSTR) = delete;
    BOOL ReencryptPrivateKey(const BYTE*, DWORD, LPCWSTR) = delete;
    void FreeKeyBuffers() { encipheredKey_.clear(); }
    // The private key as the part holds it, enciphered: what the user data's password signature is made with.
    const BYTE* GetEncipheredKey() const { return encipheredKey_.empty() ? nullptr : encipheredKey_.data(); }
    DWORD GetEncipheredKeyLength() const { return DWORD(encipheredKey_.size()); }
    DWORD GetPlainKeyLength() const { return plainKeyLength_; }
    DWORD GetInitKeyLength() const { return DWORD(initKey_.size()); }

    // The part's record is its class header alone; with parts the records of the user data, font data,
    // caption settings and object states follow, stopping at the first part that fails. Needs a holder.
    void Serialize(CArchive& ar, BOOL withParts);
    // Plain file, always with parts; 1 when no error is left. A failure part-way keeps the parts read.
    BOOL SaveToFile(const char* path);
    BOOL LoadFromFile(const char* path);
    // The stream "Cryptography keys" (the class header).
    BOOL SerializeToStorage(IStorage* storage, BOOL loading);
    // The keys stream, then the streams of the four parts, stopping at the first error.
    BOOL SaveAllToStorage(IStorage* storage, BOOL loading);
    // Five slots from *index: the Security object's key record, then the four parts. Loading must read
    // the key record first: the parts' items decipher with the session key that it brings.
    HRESULT SerializeToBlobs(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading);

    // The private-key record: "PRIVATEKEY", plain length, enciphered length, the enciphered key, flags
    // (missing at the end of older records, which load with flags 0). A failed load keeps the key.
    void SerializePrivateKey(CArchive& ar);
    BOOL SerializeSignerKeyToStorage(IStorage* storage, BOOL loading);
    HRESULT SerializeSignerKeyToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading);

private:
    HRESULT SerializeKeySet(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading);

    DWORD flags_ = 0;
    DWORD plainKeyLength_ = 0;
    std::vector<BYTE> encipheredKey_;
    std::vector<BYTE> initKey_; // kept in memory only
    CSecurityContext* holder_ = nullptr;
    std::unique_ptr<CUserData> userData_;
    std::unique_ptr<CFontData> fontData_;
    CWatermark watermark_;
    CObjectState objectStates_;
};
