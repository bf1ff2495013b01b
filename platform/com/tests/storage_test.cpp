// Structured storage: the tree's rules, and compound files that independent readers (python3-olefile and
// libgsf's gsf tool) read back byte for byte.
#include "corvane/base/text.h"
#include "corvane/com/storage.h"
#include "run_program.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>

namespace {

using corvane::ComPtr;
namespace fs = std::filesystem;

// STGM_CREATE replaces a file or element that already has the name. kOpenWrite lacks it, so
// creating with kOpenWrite over an existing name fails instead.
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kOpenWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kOpenRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// The name is fixed, not unique, so each test uses its own names to keep off the others' files.
std::u16string tempPath(const char* name) {
    return corvane::utf8ToWide((fs::temp_directory_path() / name).string());
}

std::string utf8(const std::u16string& text) {
    return corvane::wideToUtf8(text);
}

// Repeatable test bytes. The multiple of i alone repeats every 256 bytes; adding i >> 8 makes
// neighbouring blocks differ, so sectors put back in the wrong order are noticed. The seed sets
// streams apart: with seed 1 the bytes begin 17, 148, 23 (279 & 0xFF).
std::vector<BYTE> pattern(size_t size, unsigned seed) {
    std::vector<BYTE> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = BYTE((i * 131 + seed * 17 + (i >> 8)) & 0xFF);
    return bytes;
}

// Returns void because ASSERT_EQ leaves the function by a plain return; a failure is recorded, but
// the calling test goes on. The stream is released on return, so the element can be opened again
// at once.
void writeStream(IStorage* storage, const char16_t* name, const std::vector<BYTE>& bytes) {
    ComPtr<IStream> stream;
    ASSERT_EQ(storage->CreateStream(name, kCreate, 0, 0, stream.put()), S_OK);
    ULONG written = 0;
    ASSERT_EQ(stream->Write(bytes.data(), ULONG(bytes.size()), &written), S_OK);
    ASSERT_EQ(written, bytes.size());
}

// An empty vector comes back both for an empty stream and for one that could not be opened; a
// caller that must tell them apart passes result.
std::vector<BYTE> readStream(IStorage* storage, const char16_t* name, HRESULT* result = nullptr) {
    ComPtr<IStream> stream;
    HRESULT hr = storage->OpenStream(name, nullptr, kOpenRead, 0, stream.put());
    if (result)
        *result = hr;
    if (FAILED(hr))
        return {};
    // STATFLAG_NONAME asks for no name, so there is no string to free afterwards.
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::vector<BYTE> bytes(size_t(stat.cbSize.QuadPart));
    ULONG read = 0;
    stream->Read(bytes.data(), ULONG(bytes.size()), &read);
    // Cut to what was really read, so that a short read shows up as a difference in size.
    bytes.resize(read);
    return bytes;
}

// The file of the acceptance case: nested storages, a small (mini-stream) and a large stream.
struct Sample {
    // The sizes lie around the format's limit of 4096 bytes: shorter streams are kept in the mini
    // stream, so 1500 and 10 go there, while 4096 is the first size to get ordinary sectors. 70000
    // needs a long chain of them, and the empty stream has none. The keys are paths joined with
    // slashes, as the Python script prints them.
    std::map<std::string, std::vector<BYTE>> streams{
        {"AmbrelStream", pattern(1500, 1)}, {"Contents", pattern(70000, 2)},
        {"Inner/Small", pattern(10, 3)},    {"Inner/Deeper/Large", pattern(4096, 4)},
        {"Inner/Deeper/Empty", {}},
    };
    CLSID innerClass{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};

    // Builds the tree in a file at path. Vacant is a storage with nothing in it and so has no
    // entry in the streams map. Failed assertions only leave this function, so later steps in a
    // test may fail as a consequence.
    void write(const std::u16string& path) const {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(path.c_str(), kCreate, 0, root.put()), S_OK);
        writeStream(root.get(), u"AmbrelStream", streams.at("AmbrelStream"));
        writeStream(root.get(), u"Contents", streams.at("Contents"));
        ComPtr<IStorage> inner;
        ASSERT_EQ(root->CreateStorage(u"Inner", kCreate, 0, 0, inner.put()), S_OK);
        ASSERT_EQ(inner->SetClass(innerClass), S_OK);
        writeStream(inner.get(), u"Small", streams.at("Inner/Small"));
        ComPtr<IStorage> deeper;
        ASSERT_EQ(inner->CreateStorage(u"Deeper", kCreate, 0, 0, deeper.put()), S_OK);
        writeStream(deeper.get(), u"Large", streams.at("Inner/Deeper/Large"));
        writeStream(deeper.get(), u"Empty", {});
        ComPtr<IStorage> vacant;
        ASSERT_EQ(root->CreateStorage(u"Vacant", kCreate, 0, 0, vacant.put()), S_OK);
        // The child storages are still open here. They are declared after root, so on return they
        // are released before it.
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
};

// Lower-case digits without separators, the form that Python's bytes.hex() gives, so both can be
// compared as text.
std::string hex(const std::vector<BYTE>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (BYTE b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// An independent reader checks the contents, which a fault shared by this library's own writer and
// reader could not hide from.
TEST(CompoundFile, WrittenFileIsReadBackByteForByteByOlefile) {
    const Sample sample;
    const auto path = tempPath("sample.cfb");
    sample.write(path);
    // Prints one line for each stream, its path and contents in hexadecimal around an equals sign,
    // then the class of Inner. An empty stream gives a line that ends at the equals sign.
    const char* script = R"(
import sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
for entry in ole.listdir(streams=True, storages=False):
    print('/'.join(entry) + '=' + ole.openstream(entry).read().hex())
print('class=' + ole.getclsid('Inner'))
)";
    // With -c, the argument after the script becomes sys.argv[1]. No shell is involved, so the
    // script's quotes and line breaks need no escaping.
    const auto result = corvane::testing::runProgram({"/usr/bin/python3", "-c", script, utf8(path)});
    ASSERT_EQ(result.exitCode, 0) << "python3-olefile must be installed: " << result.output;
    std::map<std::string, std::string> seen;
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            seen[line.substr(0, equals)] = line.substr(equals + 1);
    // The count check comes first because seen[] inserts an empty string for an absent name, and
    // that would pass for the empty stream.
    for (const auto& [streamName, bytes] : sample.streams)
        EXPECT_TRUE(seen.count(streamName) && seen[streamName] == hex(bytes)) << streamName;
    // The last eight bytes of the CLSID, 1 to 8, appear in order; the first three fields are
    // numbers and print with their highest digits first.
    EXPECT_EQ(seen["class"], "12345678-9ABC-DEF0-0102-030405060708");
}

// Also covers the storages themselves, among them the empty Vacant, which the olefile test does
// not see because it lists streams only.
TEST(CompoundFile, WrittenFileIsListedByGsf) {
    const Sample sample;
    const auto path = tempPath("listed.cfb");
    sample.write(path);
    const auto result = corvane::testing::runProgram({"/usr/bin/gsf", "list", utf8(path)});
    ASSERT_EQ(result.exitCode, 0) << "libgsf-bin must be installed: " << result.output;
    for (const char* name :
         {"AmbrelStream", "Contents", "Inner", "Small", "Deeper", "Large", "Empty", "Vacant"})
        EXPECT_NE(result.output.find(name), std::string::npos) << name << " in " << result.output;
}

// Here the library reads its own file, by way of the interfaces that programs use, including the
// class of a storage and the listing of its elements.
TEST(CompoundFile, ReopenedTreeMatchesWhatWasWritten) {
    const Sample sample;
    const auto path = tempPath("reopen.cfb");
    sample.write(path);
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, kOpenRead, nullptr, 0, root.put()), S_OK);
    EXPECT_EQ(readStream(root.get(), u"ambrelstream"),
              sample.streams.at("AmbrelStream")); // names ignore case
    EXPECT_EQ(readStream(root.get(), u"Contents"), sample.streams.at("Contents"));
    ComPtr<IStorage> inner, deeper, vacant;
    EXPECT_EQ(root->OpenStorage(u"Vacant", nullptr, kOpenRead, nullptr, 0, vacant.put()), S_OK);
    ASSERT_EQ(root->OpenStorage(u"Inner", nullptr, kOpenRead, nullptr, 0, inner.put()), S_OK);
    CLSID clsid{};
    ASSERT_EQ(ReadClassStg(inner.get(), &clsid), S_OK);
    EXPECT_EQ(clsid, sample.innerClass);
    EXPECT_EQ(readStream(inner.get(), u"Small"), sample.streams.at("Inner/Small"));
    ASSERT_EQ(inner->OpenStorage(u"Deeper", nullptr, kOpenRead, nullptr, 0, deeper.put()), S_OK);
    EXPECT_EQ(readStream(deeper.get(), u"Large"), sample.streams.at("Inner/Deeper/Large"));
    HRESULT hr;
    // The result code shows that the stream exists and is empty, and not that it is missing.
    EXPECT_TRUE(readStream(deeper.get(), u"Empty", &hr).empty());
    EXPECT_EQ(hr, S_OK);

    // Only direct children are listed: Small and Deeper appear, but not Large and Empty, which lie
    // inside Deeper.
    ComPtr<IEnumSTATSTG> elements;
    ASSERT_EQ(inner->EnumElements(0, nullptr, 0, elements.put()), S_OK);
    std::map<std::string, DWORD> types;
    STATSTG stat;
    while (elements->Next(1, &stat, nullptr) == S_OK) {
        types[utf8(stat.pwcsName)] = stat.type;
        // The enumerator allocates each name, and the caller must free it.
        CoTaskMemFree(stat.pwcsName);
    }
    EXPECT_EQ(types, (std::map<std::string, DWORD>{{"Small", STGTY_STREAM}, {"Deeper", STGTY_STORAGE}}));
}

TEST(CompoundFile, ReplacingAndDestroyingElementsOfAnOpenFileIsKeptOnRelease) {
    const Sample sample;
    const auto path = tempPath("edit.cfb");
    sample.write(path);
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, kOpenWrite, nullptr, 0, root.put()), S_OK);
        ComPtr<IStream> stream;
        // Without STGM_CREATE an existing stream is left alone and the call refused.
        EXPECT_EQ(root->CreateStream(u"AmbrelStream", kOpenWrite, 0, 0, stream.put()),
                  STG_E_FILEALREADYEXISTS);
        // Growing from 1500 to 5000 bytes also takes the stream over the 4096-byte limit, from the
        // mini stream to ordinary sectors.
        writeStream(root.get(), u"AmbrelStream", pattern(5000, 9)); // STGM_CREATE replaces it
        EXPECT_EQ(root->DestroyElement(u"Inner"), S_OK);
        EXPECT_EQ(root->DestroyElement(u"Inner"), STG_E_FILENOTFOUND);
    } // direct mode: released without Commit, the change is kept
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, kOpenRead, nullptr, 0, root.put()), S_OK);
    EXPECT_EQ(readStream(root.get(), u"AmbrelStream"), pattern(5000, 9));
    ComPtr<IStorage> inner;
    EXPECT_EQ(root->OpenStorage(u"Inner", nullptr, kOpenRead, nullptr, 0, inner.put()), STG_E_FILENOTFOUND);
}

// Until the new storage is released, the file at path is still the old one.
TEST(CompoundFile, CreatingOverAFileKeepsTheOldOneUntilTheNewIsWritten) {
    const Sample sample;
    const auto path = tempPath("replaced.cfb");
    sample.write(path);
    const auto before = fs::file_size(utf8(path));
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(path.c_str(), kCreate, 0, root.put()), S_OK);
        writeStream(root.get(), u"AmbrelStream", pattern(100, 3));
        // A size comparison is enough here: the old file holds more than 75000 bytes of streams,
        // the new one only 100.
        EXPECT_EQ(fs::file_size(utf8(path)), before); // nothing replaced yet
    }
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, kOpenRead, nullptr, 0, root.put()), S_OK);
    EXPECT_EQ(readStream(root.get(), u"AmbrelStream"), pattern(100, 3));
    // The old tree is replaced as a whole and not merged with the new one, so Inner is gone.
    ComPtr<IStorage> inner;
    EXPECT_EQ(root->OpenStorage(u"Inner", nullptr, kOpenRead, nullptr, 0, inner.put()), STG_E_FILENOTFOUND);
}

// Three streams take three ways: Kept is committed, Dropped is undone by Revert, and AlsoDropped
// is lost when the root is released without Commit.
TEST(CompoundFile, TransactedChangesNeedCommitAndRevertDropsThem) {
    const auto path = tempPath("transacted.cfb");
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(path.c_str(), kCreate | STGM_TRANSACTED, 0, root.put()), S_OK);
    writeStream(root.get(), u"Kept", pattern(20, 1));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    writeStream(root.get(), u"Dropped", pattern(20, 2));
    ComPtr<IStream> open;
    // Opened before Revert to show that reverting cuts off streams already open, even one whose
    // contents were committed.
    ASSERT_EQ(root->OpenStream(u"Kept", nullptr, kOpenRead, 0, open.put()), S_OK);
    ASSERT_EQ(root->Revert(), S_OK);
    char byte;
    EXPECT_EQ(open->Read(&byte, 1, nullptr), STG_E_REVERTED);
    HRESULT hr;
    // Called only for the result code; the bytes are of no interest.
    readStream(root.get(), u"Dropped", &hr);
    EXPECT_EQ(hr, STG_E_FILENOTFOUND);
    writeStream(root.get(), u"AlsoDropped", pattern(20, 3));
    // The release also gives up the exclusive hold on the file, so that it can be opened again
    // below.
    root.reset(); // released uncommitted
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, kOpenRead, nullptr, 0, root.put()), S_OK);
    EXPECT_EQ(readStream(root.get(), u"Kept"), pattern(20, 1));
    readStream(root.get(), u"AlsoDropped", &hr);
    EXPECT_EQ(hr, STG_E_FILENOTFOUND);
}

TEST(CompoundFile, LargeFilesListFatSectorsBeyondTheHeader) {
    // More than 109 FAT sectors (about 7 MB with 512-byte sectors) need the DIFAT chain.
    const auto path = tempPath("large.cfb");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(path.c_str(), kCreate, 0, root.put()), S_OK);
        // Nine streams of 1 MiB fill 9 * 2048 = 18432 sectors of 512 bytes. A FAT sector describes
        // 128 sectors, so at least 144 FAT sectors are needed, 35 more than the 109 that the
        // header can list.
        for (unsigned i = 0; i < 9; ++i)
            writeStream(root.get(), (u"Part" + std::u16string(1, char16_t(u'0' + i))).c_str(),
                        pattern(1 << 20, i));
    }
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(path.c_str(), nullptr, kOpenRead, nullptr, 0, root.put()), S_OK);
    for (unsigned i = 0; i < 9; ++i)
        EXPECT_TRUE(readStream(root.get(), (u"Part" + std::u16string(1, char16_t(u'0' + i))).c_str()) ==
                    pattern(1 << 20, i))
            << i;
}

TEST(CompoundFile, ReadsFilesWith4096ByteSectors) {
    // Written by libgsf directly, in the format's version 4.
    GsfOutput* sink = gsf_output_memory_new();
    // The two numbers are the sector size and the mini sector size, in bytes.
    GsfOutfile* file = gsf_outfile_msole_new_full(sink, 4096, 64);
    // 100 bytes stay below the 4096-byte limit and go to the mini stream; 10000 go to ordinary
    // sectors, three of them at this size.
    const auto small = pattern(100, 1);
    const auto large = pattern(10000, 2);
    GsfOutput* storage = gsf_outfile_new_child(file, "Store", TRUE);
    for (const auto& [name, bytes] : {std::pair{"Small", &small}, std::pair{"Large", &large}}) {
        // Each child is closed before its parent and the file last; only after that is the sink's
        // content complete.
        GsfOutput* stream = gsf_outfile_new_child(GSF_OUTFILE(storage), name, FALSE);
        gsf_output_write(stream, bytes->size(), bytes->data());
        gsf_output_close(stream);
        g_object_unref(stream);
    }
    gsf_output_close(storage);
    g_object_unref(storage);
    gsf_output_close(GSF_OUTPUT(file));
    g_object_unref(file);
    // The bytes belong to the sink, so they are copied into the global block before the sink is
    // released.
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
    const size_t size = size_t(gsf_output_size(sink));
    // In this version the header takes up a full 4096-byte sector too, so the whole file is a
    // multiple of that size.
    ASSERT_EQ(size % 4096, 0u);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    g_object_unref(sink);

    ComPtr<ILockBytes> bytes;
    // TRUE hands the block over to the byte array, which frees it on its last release; the test
    // must not free it itself.
    ASSERT_EQ(CreateILockBytesOnHGlobal(block, TRUE, bytes.put()), S_OK);
    ComPtr<IStorage> root, store;
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, kOpenRead, nullptr, 0, root.put()), S_OK);
    ASSERT_EQ(root->OpenStorage(u"Store", nullptr, kOpenRead, nullptr, 0, store.put()), S_OK);
    EXPECT_EQ(readStream(store.get(), u"Small"), small);
    EXPECT_EQ(readStream(store.get(), u"Large"), large);
}

// Rules for the elements of a storage: which modes and names are accepted, and what an element
// that is open forbids.
TEST(Storage, ElementRules) {
    ComPtr<IStorage> root;
    // With no path given, the storage gets a temporary file of its own.
    ASSERT_EQ(StgCreateDocfile(nullptr, kCreate | STGM_DELETEONRELEASE, 0, root.put()), S_OK);
    ComPtr<IStream> stream, again;
    // Kept open on purpose: the access-denied results below depend on it.
    ASSERT_EQ(root->CreateStream(u"Data", kCreate, 0, 0, stream.put()), S_OK);
    struct Case {
        const char16_t* name;
        DWORD mode;
        HRESULT expected;
    };
    const Case cases[] = {
        {u"Data", kOpenRead, STG_E_ACCESSDENIED},                       // already open
        {u"Data", STGM_READ | STGM_SHARE_DENY_NONE, STG_E_INVALIDFLAG}, // elements are exclusive
        {u"Missing", kOpenRead, STG_E_FILENOTFOUND},
    };
    for (const auto& c : cases)
        EXPECT_EQ(root->OpenStream(c.name, nullptr, c.mode, 0, again.put()), c.expected) << utf8(c.name);
    for (const char16_t* bad : {u"a/b", u"a\\b", u"a:b", u"a!b", u"", u"12345678901234567890123456789012"})
        EXPECT_EQ(root->CreateStream(bad, kCreate, 0, 0, again.put()), STG_E_INVALIDNAME) << utf8(bad);
    // Names ignore case, so DATA means the open Data, and STGM_CREATE does not replace an element
    // that is in use.
    EXPECT_EQ(root->CreateStream(u"DATA", kCreate, 0, 0, again.put()),
              STG_E_ACCESSDENIED); // open, not replaced

    // Destroying is allowed while the stream is open; the stream object lives on, but its calls
    // then answer STG_E_REVERTED.
    ASSERT_EQ(root->DestroyElement(u"Data"), S_OK);
    EXPECT_EQ(stream->Write("x", 1, nullptr), STG_E_REVERTED);

    ComPtr<IStorage> child;
    ASSERT_EQ(root->CreateStorage(u"Child", kCreate, 0, 0, child.put()), S_OK);
    // The creator's hold on Child is exclusive, so it must be released before the storage can be
    // opened again.
    child.reset();
    ASSERT_EQ(root->OpenStorage(u"Child", nullptr, kOpenRead, nullptr, 0, child.put()), S_OK);
    EXPECT_EQ(child->CreateStream(u"S", kCreate, 0, 0, again.put()),
              STG_E_ACCESSDENIED);                                            // opened for reading
    EXPECT_EQ(root->RenameElement(u"Child", u"Renamed"), STG_E_ACCESSDENIED); // open
    // The same renaming succeeds once nobody has the element open.
    child.reset();
    EXPECT_EQ(root->RenameElement(u"Child", u"Renamed"), S_OK);
    EXPECT_EQ(root->OpenStorage(u"Renamed", nullptr, kOpenRead, nullptr, 0, child.put()), S_OK);
}

TEST(Storage, CopyingAndMovingBetweenStorages) {
    ComPtr<IStorage> source, target;
    ASSERT_EQ(StgCreateDocfile(nullptr, kCreate, 0, source.put()), S_OK);
    ASSERT_EQ(StgCreateDocfile(nullptr, kCreate, 0, target.put()), S_OK);
    writeStream(source.get(), u"A", pattern(10, 1));
    writeStream(source.get(), u"B", pattern(10, 2));
    ComPtr<IStorage> sub;
    ASSERT_EQ(source->CreateStorage(u"S", kCreate, 0, 0, sub.put()), S_OK);
    writeStream(sub.get(), u"C", pattern(10, 3));
    // Ends the exclusive hold on S before the copy and the move below.
    sub.reset();

    // CopyTo's first list names what to leave out: IID_IStorage excludes the storages inside the
    // source, so S is not copied. The second list, ended by a null pointer, excludes elements by
    // name, here B. Only A is left to arrive in the target.
    const IID storages[] = {IID_IStorage};
    const char16_t* skipB = u"B";
    LPOLESTR excluded[] = {const_cast<LPOLESTR>(skipB), nullptr};
    ASSERT_EQ(source->CopyTo(1, storages, excluded, target.get()), S_OK);
    HRESULT hr;
    EXPECT_EQ(readStream(target.get(), u"A"), pattern(10, 1));
    readStream(target.get(), u"B", &hr);
    EXPECT_EQ(hr, STG_E_FILENOTFOUND);
    EXPECT_EQ(target->OpenStorage(u"S", nullptr, kOpenRead, nullptr, 0, sub.put()), STG_E_FILENOTFOUND);

    // STGMOVE_MOVE takes the element out of the source after copying it, and the new name applies
    // in the target. The contents of the storage go with it, as C shows.
    ASSERT_EQ(source->MoveElementTo(u"S", target.get(), u"Moved", STGMOVE_MOVE), S_OK);
    EXPECT_EQ(source->OpenStorage(u"S", nullptr, kOpenRead, nullptr, 0, sub.put()), STG_E_FILENOTFOUND);
    ASSERT_EQ(target->OpenStorage(u"Moved", nullptr, kOpenRead, nullptr, 0, sub.put()), S_OK);
    EXPECT_EQ(readStream(sub.get(), u"C"), pattern(10, 3));
}

TEST(Storage, OpeningFilesReportsWhyItFailed) {
    const auto missing = tempPath("missing.cfb");
    const auto plain = tempPath("plain.txt");
    // The temporary stream object is destroyed at the end of the statement, so the text is in the
    // file before it is opened as a storage.
    std::ofstream(utf8(plain)) << "not a compound file";
    const auto readOnly = tempPath("readonly.cfb");
    Sample().write(readOnly);
    ::chmod(utf8(readOnly).c_str(), 0444);
    const bool root = ::geteuid() == 0; // root may write anyway

    ComPtr<IStorage> storage;
    EXPECT_EQ(StgOpenStorage(missing.c_str(), nullptr, kOpenRead, nullptr, 0, storage.put()),
              STG_E_FILENOTFOUND);
    // This code is also how StgOpenStorage reports a file that exists but is not a compound file.
    EXPECT_EQ(StgOpenStorage(plain.c_str(), nullptr, kOpenRead, nullptr, 0, storage.put()),
              STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(StgOpenStorage(readOnly.c_str(), nullptr, kOpenRead, nullptr, 0, storage.put()), S_OK);
    // File permissions do not stop root from writing, so the refusal can only be expected for
    // other users.
    if (!root) {
        EXPECT_EQ(StgOpenStorage(readOnly.c_str(), nullptr, kOpenWrite, nullptr, 0, storage.put()),
                  STG_E_ACCESSDENIED);
    }
    // No STGM_CREATE in the mode, so an existing file is refused and not replaced.
    EXPECT_EQ(StgCreateDocfile(readOnly.c_str(), kOpenWrite, 0, storage.put()), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(StgCreateDocfile(tempPath("no-such-folder/new.cfb").c_str(), kCreate, 0, storage.put()),
              STG_E_PATHNOTFOUND);
}

// First cuts a good file short at several lengths, then overwrites single header fields, and opens
// each result.
TEST(Storage, DamagedFilesGiveErrorsNotCrashes) {
    const auto path = tempPath("whole.cfb");
    Sample().write(path);
    std::ifstream in(utf8(path), std::ios::binary);
    const std::vector<BYTE> image((std::istreambuf_iterator<char>(in)), {});
    const auto damaged = tempPath("damaged.cfb");
    // Each call overwrites the same file from the start. The output stream is closed at the end of
    // its statement, before the storage is opened.
    const auto tryOpen = [&](const std::vector<BYTE>& bytes) {
        std::ofstream(utf8(damaged), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ComPtr<IStorage> storage;
        return StgOpenStorage(damaged.c_str(), nullptr, kOpenRead, nullptr, 0, storage.put());
    };
    // The lengths cut the file at telling places: nothing at all, inside the 512-byte header (8
    // and 511), just after it, halfway, and one byte before the end. Every one must fail to open.
    for (size_t length :
         {size_t(0), size_t(8), size_t(511), size_t(600), image.size() / 2, image.size() - 1}) {
        const HRESULT hr = tryOpen({image.begin(), image.begin() + std::ptrdiff_t(length)});
        EXPECT_TRUE(hr == STG_E_FILEALREADYEXISTS || hr == STG_E_DOCFILECORRUPT)
            << length << ": " << std::hex << hr;
    }
    // Sector size, first directory sector and FAT sector number scribbled over.
    for (size_t offset : {size_t(0x1E), size_t(0x30), size_t(0x4C)}) {
        // A fresh copy each time, so only one place is damaged at once.
        auto bytes = image;
        for (size_t i = 0; i < 4; ++i)
            bytes[offset + i] = 0xEE;
        const HRESULT hr = tryOpen(bytes);
        // Opening may succeed here, as damage need not matter until something is read. What counts
        // is that the call returns one of these two results.
        EXPECT_TRUE(hr == S_OK || hr == STG_E_DOCFILECORRUPT) << offset << ": " << std::hex << hr;
    }
}

TEST(Storage, StorageInsideAByteArrayInsideAnotherStorage) {
    // A container keeps a whole compound file as the bytes of one of its streams.
    ComPtr<ILockBytes> bytes;
    // A null handle makes the byte array allocate its own block, which grows as the storage is
    // written.
    ASSERT_EQ(CreateILockBytesOnHGlobal(nullptr, TRUE, bytes.put()), S_OK);
    {
        ComPtr<IStorage> embedded;
        ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), kCreate, 0, embedded.put()), S_OK);
        // Releasing the embedded storage at the closing brace leaves the finished file in the byte
        // array, as direct mode needs no Commit.
        writeStream(embedded.get(), u"User data", pattern(300, 5));
    }
    ComPtr<IStorage> reopened;
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, kOpenRead, nullptr, 0, reopened.put()), S_OK);
    EXPECT_EQ(readStream(reopened.get(), u"User data"), pattern(300, 5));

    ComPtr<IStorage> copy;
    ASSERT_EQ(StgCreateDocfile(nullptr, kCreate, 0, copy.put()), S_OK);
    // No exclusions, so everything is copied, from a storage in memory to one in a temporary file.
    ASSERT_EQ(reopened->CopyTo(0, nullptr, nullptr, copy.get()), S_OK);
    EXPECT_EQ(readStream(copy.get(), u"User data"), pattern(300, 5));
}

} // namespace
