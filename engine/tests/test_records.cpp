/*
 * Stores and loads the tests' record classes. Each part that holds a context clears the old error,
 * settles its class through SerializePartClass and stops there if that fails, then runs its fields
 * inside RunPartRecord. CTestEvent has no context and travels as an item of the CTestHistory list.
 * Fields are read in exactly the order they are written.
 */
#include "test_records.h"

namespace corvane::engine::testing {

// VERSIONABLE_SCHEMA hands records of other schema numbers to Serialize instead of rejecting them,
// which CTestEvent relies on for its schema 1 records.
IMPLEMENT_SERIAL(CTestShape, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CTestSecret, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CTestEvent, CObject, VERSIONABLE_SCHEMA | 2)
IMPLEMENT_SERIAL(CTestHistory, CObject, VERSIONABLE_SCHEMA | 1)

void CTestShape::Serialize(CArchive& ar) {
    Context().ClearError();
    if (!SerializePartClass(ar, GetThisClass(), Context()))
        return;
    RunPartRecord(ar, Context(), [&] {
        if (ar.IsStoring()) {
            WriteWordArray(ar, points);
            ar << title;
            WriteLogFont(ar, font);
            ar << contours;
        } else {
            std::vector<WORD> readPoints;
            CString readTitle;
            LOGFONT readFont;
            DWORD readContours = 0;
            ReadWordArray(ar, readPoints);
            ar >> readTitle;
            ReadLogFont(ar, readFont);
            ar >> readContours;
            // Replaced only once the whole record was read.
            points = std::move(readPoints);
            title = readTitle;
            font = readFont;
            contours = readContours;
        }
    });
}

void CTestSecret::Serialize(CArchive& ar) {
    Context().ClearError();
    if (!SerializePartClass(ar, GetThisClass(), Context()))
        return;
    RunPartRecord(ar, Context(), [&] {
        if (ar.IsStoring()) {
            // Text first, then bytes: the kinds array of the reading side must keep this order,
            // because items[0] and items[1] are picked by position.
            const PlainItem items[] = {PlainItem::Text(name),
                                       PlainItem::Bytes(key.data(), DWORD(key.size()))};
            WriteEncipheredItems(ar, Context(), items);
            return;
        }
        const PlainItem::Kind kinds[] = {PlainItem::Kind::Text, PlainItem::Kind::Bytes};
        std::vector<PlainItem> items;
        if (!ReadEncipheredItems(ar, Context(), kinds, items))
            return;
        name = items[0].AsText();
        key = items[1].bytes;
    });
}

void CTestEvent::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << time << what;
        return;
    }
    // Schema 1 records hold only the time, so what keeps its present value when one is loaded.
    schemaRead = ar.GetObjectSchema();
    ar >> time;
    // The older layout carried no text.
    if (schemaRead >= 2)
        ar >> what;
}

CTestHistory::~CTestHistory() {
    for (CTestEvent* event : events)
        delete event;
}

void CTestHistory::Serialize(CArchive& ar) {
    Context().ClearError();
    if (!SerializePartClass(ar, GetThisClass(), Context()))
        return;
    RunPartRecord(ar, Context(), [&] {
        if (ar.IsStoring()) {
            std::vector<CObject*> items(events.begin(), events.end());
            WriteObjectList(ar, items);
            return;
        }
        // Read before the old events are deleted, so an exception here leaves the list intact. The
        // static_cast below rests on the class passed in, and release hands each item over to
        // events.
        auto read = ReadObjectList(ar, CTestEvent::GetThisClass());
        for (CTestEvent* event : events)
            delete event;
        events.clear();
        for (auto& item : read)
            events.push_back(static_cast<CTestEvent*>(item.release()));
    });
}

} // namespace corvane::engine::testing
