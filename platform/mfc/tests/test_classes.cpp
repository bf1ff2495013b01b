/*
 * Gives the archive tests their serialisable classes and a way to turn objects into bytes and
 * back. storeBytes and loadBytes run a caller's function over an archive on a memory file, while
 * bytesOf builds the expected or hand-made input from a readable text. The Serialize methods read
 * their fields in the order they wrote them, which they must, as the archive holds no field names.
 */
#include "test_classes.h"

#include "corvane/mfc/mem_file.h"

#include <cctype>
#include <stdexcept>
#include <string>

IMPLEMENT_SERIAL(CSignID, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CDerivedID, CSignID, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CFixedItem, CObject, 0)
IMPLEMENT_SERIAL(CShapePart, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(CEmptyItem, CObject, VERSIONABLE_SCHEMA | 3)
IMPLEMENT_DYNAMIC(CDynamicOnly, CObject)

void CSignID::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << id;
        return;
    }
    // Keeps the schema found in the archive, so a test can see which version was loaded.
    schemaSeen = ar.GetObjectSchema();
    ar >> id;
}

void CFixedItem::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        ar << name << size;
    else
        ar >> name >> size;
}

std::vector<BYTE> storeBytes(const std::function<void(CArchive&)>& write) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    write(ar);
    // The archive buffers what it is given. Closing it first passes the rest to the file, and
    // without that Detach could miss the last bytes.
    ar.Close();
    return file.Detach();
}

void loadBytes(const std::vector<BYTE>& bytes, const std::function<void(CArchive&)>& read) {
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    read(ar);
}

std::vector<BYTE> bytesOf(std::string_view spec) {
    std::vector<BYTE> out;
    size_t i = 0;
    while (i < spec.size()) {
        if (spec[i] == ' ') {
            ++i;
        } else if (spec[i] == '\'') {
            const size_t close = spec.find('\'', i + 1);
            // Without this check close + 1 would wrap to 0 and the loop would start over.
            if (close == std::string_view::npos)
                throw std::invalid_argument("unclosed quote");
            out.insert(out.end(), spec.begin() + i + 1, spec.begin() + close);
            i = close + 1;
        } else {
            // Takes two characters at a time, so a byte needs both digits: "05", not "5". Text
            // that is not hexadecimal makes stoul throw.
            out.push_back(BYTE(std::stoul(std::string(spec.substr(i, 2)), nullptr, 16)));
            i += 2;
        }
    }
    return out;
}

// The left side is taken by value, so the caller's vector stays unchanged.
std::vector<BYTE> operator+(std::vector<BYTE> a, const std::vector<BYTE>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
