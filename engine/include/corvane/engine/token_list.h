// Token bindings: CCardNumber binds an inkmark to one token of the signer's computer or person (a Windows
// product ID, a processor serial number, a smart card, an eToken, or a demo value made from the product
// ID); CCardNumberList holds an inkmark's bindings, the match policy of the machine check and what the
// signing events tell of the tokens found. An inkmark's list keeps its values enciphered under the
// signer's password; the lists of the dialogs hold plain values.
#pragma once

#include "corvane/engine/part_list.h"

// Token types, one bit each; the OR of several is a type set.
enum : DWORD {
    TOKEN_PRODUCT_ID = 1,
    TOKEN_PROCESSOR_SERIAL = 2,
    TOKEN_SMARTCARD = 4,
    TOKEN_ETOKEN = 8,
    TOKEN_PSN_DEMO = 16,
};

// A value as shown: a type-1 value as text up to its NUL (never past its length), any other value as
// upper-case hexadecimal, two digits a byte.
CString TokenValueText(DWORD type, const BYTE* value, int length);

class CCardNumber : public CListItem {
    DECLARE_SERIAL(CCardNumber)
public:
    // Flag bit 0: found on this computer by the last machine check; never stored as set.
    static constexpr DWORD kFound = 1;

    CCardNumber() = default;
    // Copies duplicate the value into new task memory (std::bad_alloc when there is none).
    CCardNumber(const CCardNumber& other);
    CCardNumber& operator=(const CCardNumber& other);
    // The value is wiped before it is freed.
    ~CCardNumber() override;

    // The value's length; *out points at the value itself (null when there is none).
    int GetSerial(BYTE** out) const;
    // Takes over `value` (task memory); the old value is wiped and freed.
    void Set(BYTE* value, int length, CString description, DWORD type, DWORD flags);
    CString GetDescription() const { return description_; }
    DWORD GetType() const { return type_; }
    DWORD GetFlags() const { return flags_; }
    void SetFound() { flags_ |= kFound; }
    BOOL IsFound() const { return (flags_ & kFound) != 0; }

    // Mode 0: the type's text ("Windows Product ID", ...; empty for a type outside the table). Any other
    // mode: the description; mode 2 then adds ":" and the value text with all but its last four
    // characters shown as '*', so that an event never carries a token in clear. Nonzero when not empty.
    BOOL GetText(int mode, CString& out) const;

    // Description, flags (bit 0 cleared, here too), type, length, value. Loading replaces the fields only
    // when the whole record was read; a length that the record cannot hold is refused. Failures leave
    // ids::kFileNotReadable (load) or ids::kCantWriteData (store) as the binding's error.
    void Serialize(CArchive& ar) override;

private:
    void FreeValue();

    BYTE* serial_ = nullptr;
    int length_ = 0;
    CString description_;
    DWORD flags_ = 0;
    DWORD type_ = 0;
};

class CCardNumberList : public CPartList<CCardNumber> {
public:
    // Match modes of the machine check.
    static constexpr DWORD kFindAnyToken = 0;
    static constexpr DWORD kFindEveryType = 1;
    // Event details: the type texts, the descriptions, the descriptions with the masked values.
    static constexpr DWORD kEventTypes = 0;
    static constexpr DWORD kEventDescriptions = 1;
    static constexpr DWORD kEventDescriptionsAndValues = 2;
    // Flag bit 0: "Show Windows Product ID in events".
    static constexpr DWORD kShowProductId = 1;

    void SetSecurityContext(CSecurityContext* context) { SetErrorHolder(context); }
    CSecurityContext* GetSecurityContext() const { return holder_; }

    // Takes the source's context and options; its own bindings become copies of the source's, in order.
    void Copy(const CCardNumberList& source);
    void DeleteAll() { RemoveAll(); }
    BOOL IsEmpty() const { return items_.empty(); }
    int GetCount() const { return int(items_.size()); }
    // Appends and takes over the binding, the cursor on it; 0 for a null binding.
    BOOL Add(CCardNumber* binding);
    // Deletes the binding at `index` (from 0) and puts the cursor on the first; 0 when there is none.
    BOOL RemoveAt(int index);
    // The first binding of `type` with exactly this value; *index its position, or -1.
    BOOL Find(DWORD type, const BYTE* value, int length, int* index) const;
    // The OR of the bindings' types.
    DWORD GetTypes() const;

    DWORD GetMatchMode() const { return matchMode_; }
    void SetMatchMode(DWORD mode) { matchMode_ = mode; }
    DWORD GetEventDetail() const { return eventDetail_; }
    void SetEventDetail(DWORD detail) { eventDetail_ = detail; }
    DWORD GetFlags() const { return flags_; }
    void SetFlags(DWORD flags) { flags_ = flags; }

    // This list receives the source's bindings enciphered under `password` by the context's Security
    // object (UTF-16; null or empty: no password), and the source's options. 0, nothing changed, without
    // a usable Security object or with an empty source; 0 and no bindings when a value cannot be enciphered.
    BOOL EncryptTo(CCardNumberList* source, const char* password);
    // The same the other way: `target` receives this list's bindings deciphered under `password`.
    BOOL DecryptTo(CCardNumberList* target, const char* password);

    // The machine check: reads this computer's tokens of the listed types (each reader at most once),
    // compares them with the bindings' values (deciphered under `password` when `decipher` is set) under
    // the match mode, marks the bindings found and gives the types found and, on failure, the message id.
    // An empty list, or one whose type set is 0, passes without touching the outputs.
    BOOL CheckTokens(DWORD* foundTypes, int* messageId, const char* password, BOOL decipher);

    // The texts of the found bindings by the event detail, joined by ","; nonzero when not empty.
    BOOL BuildEventText(CString& out) const;
    // "Windows Product ID:" and this computer's station text, when `foundTypes` lacks type 1 and flag bit
    // 0 is set; 1 when the station text could be read.
    BOOL GetProductIdEventText(DWORD foundTypes, CString& out) const;

    // The bindings as an object list, then match mode, event detail and flags; a record that ends before
    // an option loads that option and the ones after it with their defaults (0, 0, 1).
    void Serialize(CArchive& ar) override;
    HRESULT SerializeToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading);
    // The first binding with an error puts it into the context: 1; 0 when every binding is clean.
    BOOL CheckItemErrors();

private:
    // `receiving` gets the transformed copies of `reading`'s bindings and its options, under this list's
    // context.
    BOOL Transform(CCardNumberList& reading, CCardNumberList& receiving, const char* password, BOOL encipher);
    // Appends copies made elsewhere; 0 when one cannot be appended (the rest are dropped).
    BOOL AppendAll(std::vector<std::unique_ptr<CCardNumber>>& bindings);
    BOOL Failed() const { return holder_ && holder_->GetError() != 0; }

    DWORD matchMode_ = kFindAnyToken;
    DWORD eventDetail_ = kEventTypes;
    DWORD flags_ = kShowProductId;
};
