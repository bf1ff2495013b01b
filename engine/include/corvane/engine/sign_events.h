// The inkmark's history: CSignEvent is one entry (created, updated, signed, found invalid, verified) with
// its time, user, computer and token text; CSignEventList keeps them in the order they happened.
#pragma once

#include "corvane/engine/part_list.h"
#include "corvane/mfc/ctime.h"

class CSignEvent : public CListItem {
    DECLARE_SERIAL(CSignEvent)
public:
    enum Code : DWORD { kCreated = 1, kUpdated = 2, kSigned = 3, kInvalid = 4, kVerified = 5 };

    // Now, by the logged-on user on this computer (names without surrounding blanks, empty when they
    // cannot be had), no token text.
    explicit CSignEvent(DWORD code = 0);

    void SetCode(DWORD code) { code_ = code; }
    DWORD GetCode() const { return code_; }
    void SetTime(CTime time) { time_ = time; }
    CTime GetTime() const { return time_; }
    // Null empties the token text.
    void SetTokenText(const char* text) { token_ = text; }

    // "<date> : <action> by <user>", then " on <computer>" when there is a computer name.
    CString GetText() const;
    // "%b %d,%Y,%H:%M" in local time.
    CString GetDateText() const;
    // The action name of the code; empty for any other code.
    CString GetActionText() const;
    CString GetUserName() const { return user_; }
    CString GetComputerName() const { return computer_; }
    CString GetTokenText() const { return token_; }

    // Written with schema 2; the older schema 1 carried no computer name or token text.
    void Serialize(CArchive& ar) override;

private:
    CTime time_;
    CString user_;
    CString computer_;
    CString token_;
    DWORD code_ = 0;
};

class CSignEventList : public CPartList<CSignEvent> {
public:
    // A new event appended (1, the cursor on it); 0 when it cannot be appended.
    BOOL AddEventWithTokens(CTime time, DWORD code, const char* tokenText);
    BOOL AddEvent(DWORD code, const char* tokenText);
    // 1 with the history line of the event at the cursor; 0 without a cursor.
    BOOL GetCurrentText(CString* text) const;
    size_t GetCount() const { return items_.size(); }

    // The events as an object list; the cursor then rests on the last one.
    void Serialize(CArchive& ar) override;
    BOOL SerializeToStorage(IStorage* storage, BOOL loading);
    HRESULT SerializeToBlob(RAW_SIGNDATA* records, DWORD* index, DWORD capacity, BOOL loading);
};
