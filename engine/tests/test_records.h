// Record classes of the tests' own, written the way the inkmark parts write theirs: a shape-like record
// in class form, a record with two enciphered items, and a history-like list of items in object form.
#pragma once

#include "corvane/engine/part_records.h"

#include <string>
#include <vector>

namespace corvane::engine::testing {

// A part that holds its context, as every inkmark part does.
class ContextPart : public CObject {
public:
    explicit ContextPart(CSecurityContext* context = nullptr) : context_(context) {}
    CSecurityContext& Context() { return *context_; }

private:
    CSecurityContext* context_;
};

class CTestShape : public ContextPart {
    DECLARE_SERIAL(CTestShape)
public:
    using ContextPart::ContextPart;
    void Serialize(CArchive& ar) override;

    std::vector<WORD> points;
    CString title;
    LOGFONT font{};
    DWORD contours = 0;
};

class CTestSecret : public ContextPart {
    DECLARE_SERIAL(CTestSecret)
public:
    using ContextPart::ContextPart;
    void Serialize(CArchive& ar) override;

    CString name;
    std::vector<BYTE> key;
};

class CTestEvent : public CObject {
    DECLARE_SERIAL(CTestEvent)
public:
    void Serialize(CArchive& ar) override;

    DWORD time = 0;
    CString what;
    UINT schemaRead = 0;
};

class CTestHistory : public ContextPart {
    DECLARE_SERIAL(CTestHistory)
public:
    using ContextPart::ContextPart;
    ~CTestHistory() override;
    void Serialize(CArchive& ar) override;

    std::vector<CTestEvent*> events; // owned
};

} // namespace corvane::engine::testing
