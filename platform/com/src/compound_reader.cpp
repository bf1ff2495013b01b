// Reads a compound file into a storage tree: header, sector allocation tables, directory, mini stream,
// then every storage and stream. Every sector number, chain and size is checked against the image before
// it is followed, and every directory entry may be reached once only, so a damaged file ends in
// STG_E_DOCFILECORRUPT and never in a read outside the image or an endless walk.
#include "compound_file.h"
#include "corvane/base/little_endian.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace corvane::storage {
namespace {

constexpr BYTE signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t headerSize = 512;
constexpr size_t entrySize = 128;
constexpr size_t miniSectorSize = 64;
// Streams below this size lie in the mini stream and the rest in regular sectors: 4095 bytes go to
// readMiniChain, 4096 to readChain.
constexpr uint64_t miniStreamCutoff = 4096;
// Numbers above this are markers and never name a sector, so sector() answers null for them.
constexpr uint32_t maxRegularSector = 0xFFFFFFFA;
constexpr uint32_t endOfChain = 0xFFFFFFFE;
constexpr uint32_t freeSector = 0xFFFFFFFF;
constexpr uint32_t noEntry = 0xFFFFFFFF;
// Bounds the recursion of readStorage, so that deep nesting cannot use up the call stack.
constexpr int maxDepth = 256;

// The values of an entry's type byte. Below the root, readStorage accepts StorageEntry and
// StreamEntry alone.
enum EntryType : BYTE { Unallocated = 0, StorageEntry = 1, StreamEntry = 2, RootEntry = 5 };

// One directory entry as stored.
struct Entry {
    std::u16string name;
    BYTE type;
    // left and right link the entries of one storage into a binary tree, and child leads from a
    // storage to the top of its own tree. All three are indexes into entries_, or noEntry.
    uint32_t left;
    uint32_t right;
    uint32_t child;
    CLSID clsid;
    DWORD stateBits;
    FILETIME created;
    FILETIME modified;
    // For a stream, an index into the FAT or the mini FAT, depending on size. For the root entry
    // it is where the mini stream starts.
    uint32_t start;
    uint64_t size;
};

class Reader {
public:
    explicit Reader(std::span<const BYTE> image) : image_(image) {}

    // The order matters: the directory is found through the FAT, the mini stream through the root
    // entry, and small streams through the mini stream. readDirectory fails unless it has read at
    // least one entry, so entries_[0] exists here.
    HRESULT read(Element& root) {
        if (HRESULT hr = readHeader(); FAILED(hr))
            return hr;
        if (HRESULT hr = readFat(); FAILED(hr))
            return hr;
        if (HRESULT hr = readDirectory(); FAILED(hr))
            return hr;
        const Entry& rootEntry = entries_[0];
        if (rootEntry.type != RootEntry)
            return STG_E_DOCFILECORRUPT;
        if (HRESULT hr = readMiniStream(rootEntry); FAILED(hr))
            return hr;
        root.type = STGTY_STORAGE;
        root.clsid = rootEntry.clsid;
        root.stateBits = rootEntry.stateBits;
        root.created = rootEntry.created;
        root.modified = rootEntry.modified;
        visited_.assign(entries_.size(), false);
        // Entry 0 counts as reached from the start, so a link back to the root is refused like any
        // other repeated entry.
        visited_[0] = true;
        return readStorage(rootEntry.child, root, 0);
    }

private:
    HRESULT readHeader() {
        if (image_.size() < headerSize)
            return STG_E_DOCFILECORRUPT;
        const BYTE* header = image_.data();
        const uint16_t sectorShift = loadWord(header + 0x1E);
        // Accepts the little-endian mark, sectors of 512 (shift 9) or 4096 bytes (shift 12), and a
        // mini sector shift of 6, which is the 64 bytes that miniSectorSize takes for granted.
        if (loadWord(header + 0x1C) != 0xFFFE || (sectorShift != 9 && sectorShift != 12) ||
            loadWord(header + 0x20) != 6)
            return STG_E_DOCFILECORRUPT;
        version_ = loadWord(header + 0x1A);
        sectorSize_ = size_t(1) << sectorShift;
        fatSectorCount_ = loadDword(header + 0x2C);
        firstDirectorySector_ = loadDword(header + 0x30);
        firstMiniFatSector_ = loadDword(header + 0x3C);
        firstDifatSector_ = loadDword(header + 0x44);
        difatSectorCount_ = loadDword(header + 0x48);
        // Only whole sectors count: a file cut short inside a sector has lost part of its content.
        sectorCount_ = image_.size() <= sectorSize_ ? 0 : (image_.size() - sectorSize_) / sectorSize_;
        return S_OK;
    }

    // Sector `index` (the first after the header is 0); null when it is not wholly inside the image.
    const BYTE* sector(uint32_t index) const {
        if (index > maxRegularSector || index >= sectorCount_)
            return nullptr;
        // The header takes up one whole sector, hence the + 1: with 512-byte sectors, sector 3
        // starts at byte 2048.
        return image_.data() + (size_t(index) + 1) * sectorSize_;
    }

    // Collects the numbers of the FAT sectors, first from the header and then from the DIFAT
    // chain, and joins the contents of those sectors into fat_.
    HRESULT readFat() {
        // Bounds the count from the header by the real size of the image before anything is
        // collected or reserved for it.
        if (fatSectorCount_ > sectorCount_)
            return STG_E_DOCFILECORRUPT;
        std::vector<uint32_t> fatSectors;
        // The header has room for 109 numbers: from 0x4C (76), 109 times 4 bytes end exactly at
        // 512.
        for (size_t i = 0; i < 109 && fatSectors.size() < fatSectorCount_; ++i)
            fatSectors.push_back(loadDword(image_.data() + 0x4C + 4 * i));
        // Further FAT sector numbers live in a chain of DIFAT sectors, each ending in the next one's number.
        uint32_t next = firstDifatSector_;
        for (uint32_t hop = 0; fatSectors.size() < fatSectorCount_; ++hop) {
            const BYTE* difat = sector(next);
            // A chain that ends before all FAT sectors are known arrives here with a marker as its
            // number, for which sector() gives null.
            if (hop >= difatSectorCount_ || hop > sectorCount_ || !difat)
                return STG_E_DOCFILECORRUPT;
            // The last four bytes hold the link, so a 512-byte sector has 127 numbers and a
            // 4096-byte one 1023.
            const size_t perSector = sectorSize_ / 4 - 1;
            for (size_t i = 0; i < perSector && fatSectors.size() < fatSectorCount_; ++i)
                fatSectors.push_back(loadDword(difat + 4 * i));
            next = loadDword(difat + 4 * perSector);
        }
        fat_.reserve(fatSectors.size() * sectorSize_ / 4);
        // The order of the sectors gives each entry its index: with 512-byte sectors the second
        // FAT sector describes sectors 128 to 255.
        for (uint32_t number : fatSectors) {
            const BYTE* bytes = sector(number);
            if (!bytes)
                return STG_E_DOCFILECORRUPT;
            for (size_t i = 0; i < sectorSize_; i += 4)
                fat_.push_back(loadDword(bytes + i));
        }
        return S_OK;
    }

    // The sector numbers of a chain in `table`; a chain may not be longer than the table (that would loop).
    static HRESULT chain(const std::vector<uint32_t>& table, uint32_t start, std::vector<uint32_t>& sectors) {
        sectors.clear();
        // The body checks current before the loop step uses it as an index. In a table of 128
        // entries, number 128 fails, and so does a 129th step, which could only come from a loop.
        for (uint32_t current = start; current != endOfChain; current = table[current]) {
            if (current >= table.size() || sectors.size() >= table.size())
                return STG_E_DOCFILECORRUPT;
            sectors.push_back(current);
        }
        return S_OK;
    }

    // The first `size` bytes of a chain of regular sectors (all of it when `size` is null).
    HRESULT readChain(uint32_t start, const uint64_t* size, std::vector<BYTE>& out) const {
        out.clear();
        // A stream cannot be larger than the image that holds it, so a false size is refused
        // before memory is set aside for it.
        if (size && *size > image_.size())
            return STG_E_DOCFILECORRUPT;
        std::vector<uint32_t> sectors;
        // An empty chain is valid when no bytes are asked for. With a size above 0 it goes on,
        // yields no sectors and fails the comparison with total.
        if (start == endOfChain && (!size || *size == 0))
            return S_OK;
        if (HRESULT hr = chain(fat_, start, sectors); FAILED(hr))
            return hr;
        const uint64_t total = uint64_t(sectors.size()) * sectorSize_;
        if (size && total < *size)
            return STG_E_DOCFILECORRUPT;
        out.resize(size_t(size ? *size : total));
        // Stops once out is full, so spare sectors at the end of a chain are ignored. The chain
        // was checked against the FAT only, and sector() still has to check each number against
        // the image.
        for (size_t i = 0, done = 0; done < out.size(); ++i) {
            const BYTE* bytes = sector(sectors[i]);
            if (!bytes)
                return STG_E_DOCFILECORRUPT;
            // The last sector may be used in part: 1030 bytes are copied as 512, 512 and 6.
            const size_t part = std::min(sectorSize_, out.size() - done);
            std::memcpy(out.data() + done, bytes, part);
            done += part;
        }
        return S_OK;
    }

    // Works like readChain, but follows miniFat_ and copies 64-byte pieces out of miniStream_, so
    // readMiniStream must have run before. No header precedes the pieces: mini sector 3 starts at
    // byte 192.
    HRESULT readMiniChain(uint32_t start, uint64_t size, std::vector<BYTE>& out) const {
        out.clear();
        // For an empty stream the start number is not looked at, so it may hold anything.
        if (size == 0)
            return S_OK;
        if (size > miniStream_.size())
            return STG_E_DOCFILECORRUPT;
        std::vector<uint32_t> sectors;
        if (HRESULT hr = chain(miniFat_, start, sectors); FAILED(hr))
            return hr;
        if (uint64_t(sectors.size()) * miniSectorSize < size)
            return STG_E_DOCFILECORRUPT;
        out.resize(size_t(size));
        for (size_t i = 0, done = 0; done < out.size(); ++i) {
            const size_t offset = size_t(sectors[i]) * miniSectorSize;
            const size_t part = std::min(miniSectorSize, out.size() - done);
            // Only the bytes really copied must fit, because the mini stream may end inside a mini
            // sector: in one of 100 bytes, mini sector 1 can still give 36.
            if (offset + part > miniStream_.size())
                return STG_E_DOCFILECORRUPT;
            std::memcpy(out.data() + done, miniStream_.data() + offset, part);
            done += part;
        }
        return S_OK;
    }

    // The directory is read without a size, so its chain alone sets its length; each 512-byte
    // sector holds four entries. Unused entries are kept too, since the links count them.
    HRESULT readDirectory() {
        std::vector<BYTE> bytes;
        if (HRESULT hr = readChain(firstDirectorySector_, nullptr, bytes); FAILED(hr))
            return hr;
        if (bytes.size() < entrySize)
            return STG_E_DOCFILECORRUPT;
        for (size_t offset = 0; offset + entrySize <= bytes.size(); offset += entrySize) {
            const BYTE* raw = bytes.data() + offset;
            Entry entry{};
            // A length of 64 bytes gives 31 characters. Lengths outside 2 to 64 give an empty
            // name, which keeps the loop below inside the name field.
            const uint16_t nameBytes = loadWord(raw + 0x40);
            // The stored length counts the terminating NUL.
            const size_t nameLength = nameBytes >= 2 && nameBytes <= 64 ? nameBytes / 2 - 1 : 0;
            for (size_t i = 0; i < nameLength; ++i)
                entry.name += char16_t(loadWord(raw + 2 * i));
            entry.type = raw[0x42];
            entry.left = loadDword(raw + 0x44);
            entry.right = loadDword(raw + 0x48);
            entry.child = loadDword(raw + 0x4C);
            entry.clsid = guidFromBytes(raw + 0x50);
            entry.stateBits = loadDword(raw + 0x60);
            entry.created = FILETIME{loadDword(raw + 0x64), loadDword(raw + 0x68)};
            entry.modified = FILETIME{loadDword(raw + 0x6C), loadDword(raw + 0x70)};
            entry.start = loadDword(raw + 0x74);
            // Version 3 files keep only 32 bits of size; the upper half may hold anything.
            entry.size = version_ == 3 ? loadDword(raw + 0x78) : loadQword(raw + 0x78);
            entries_.push_back(std::move(entry));
        }
        return S_OK;
    }

    // The mini stream itself lies in regular sectors whatever its size, so readChain fetches it
    // and the cutoff is not applied.
    HRESULT readMiniStream(const Entry& root) {
        if (HRESULT hr = readChain(root.start, &root.size, miniStream_); FAILED(hr))
            return hr;
        std::vector<BYTE> bytes;
        // Without a mini FAT the table stays empty, and any stream that is small but not empty
        // then fails in readMiniChain.
        if (firstMiniFatSector_ == endOfChain || firstMiniFatSector_ == freeSector)
            return S_OK;
        if (HRESULT hr = readChain(firstMiniFatSector_, nullptr, bytes); FAILED(hr))
            return hr;
        miniFat_.reserve(bytes.size() / 4);
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
            miniFat_.push_back(loadDword(bytes.data() + i));
        return S_OK;
    }

    // The entries of one storage: the tree of siblings below `first`, in order.
    HRESULT siblings(uint32_t first, std::vector<uint32_t>& out) {
        // Walks the tree in order with a stack of its own, so a tree that is one long list costs
        // no call depth. For entry 2 with left 1 and right 3 the result is 1, 2, 3.
        std::vector<uint32_t> pending;
        uint32_t current = first;
        while (current != noEntry || !pending.empty()) {
            for (; current != noEntry; current = entries_[current].left) {
                // The range check has to come first, as it guards the index into visited_.
                if (current >= entries_.size() || visited_[current])
                    return STG_E_DOCFILECORRUPT;
                visited_[current] = true;
                pending.push_back(current);
            }
            current = pending.back();
            pending.pop_back();
            out.push_back(current);
            current = entries_[current].right;
        }
        return S_OK;
    }

    // Calls itself for nested storages. A `first` of noEntry gives no members and so an empty
    // storage. On failure the tree may be partly filled, so the caller has to discard it.
    HRESULT readStorage(uint32_t first, Element& storage, int depth) {
        if (depth > maxDepth)
            return STG_E_DOCFILECORRUPT;
        std::vector<uint32_t> members;
        if (HRESULT hr = siblings(first, members); FAILED(hr))
            return hr;
        std::unordered_set<std::u16string> names;
        for (uint32_t index : members) {
            const Entry& entry = entries_[index];
            if (entry.type != StorageEntry && entry.type != StreamEntry)
                return STG_E_DOCFILECORRUPT;
            // Two elements of one name could not be told apart.
            if (!names.insert(nameKey(entry.name)).second)
                return STG_E_DOCFILECORRUPT;
            auto element = std::make_shared<Element>();
            element->name = entry.name;
            element->clsid = entry.clsid;
            element->stateBits = entry.stateBits;
            element->created = entry.created;
            element->modified = entry.modified;
            HRESULT hr;
            if (entry.type == StorageEntry) {
                element->type = STGTY_STORAGE;
                hr = readStorage(entry.child, *element, depth + 1);
            } else {
                element->type = STGTY_STREAM;
                hr = entry.size < miniStreamCutoff ? readMiniChain(entry.start, entry.size, element->bytes)
                                                   : readChain(entry.start, &entry.size, element->bytes);
            }
            if (FAILED(hr))
                return hr;
            storage.children.push_back(std::move(element));
        }
        return S_OK;
    }

    // A view only: the caller's bytes must outlive the reader.
    std::span<const BYTE> image_;
    uint16_t version_ = 3;
    size_t sectorSize_ = 512;
    // Whole sectors after the header.
    size_t sectorCount_ = 0;
    uint32_t fatSectorCount_ = 0;
    uint32_t firstDirectorySector_ = endOfChain;
    uint32_t firstMiniFatSector_ = endOfChain;
    uint32_t firstDifatSector_ = endOfChain;
    uint32_t difatSectorCount_ = 0;
    // Entry n holds the number of the sector that follows sector n, or a marker.
    std::vector<uint32_t> fat_;
    std::vector<uint32_t> miniFat_;
    std::vector<BYTE> miniStream_;
    std::vector<Entry> entries_;
    // One flag for each directory entry, shared by all storages, so no entry can turn up in two of
    // them.
    std::vector<bool> visited_;
};

} // namespace

bool hasCompoundSignature(std::span<const BYTE> image) {
    // The size is compared first, so a shorter image is never read past its end.
    return image.size() >= sizeof signature && std::memcmp(image.data(), signature, sizeof signature) == 0;
}

HRESULT readCompoundFile(std::span<const BYTE> image, Element& root) {
    if (!hasCompoundSignature(image))
        return STG_E_FILEALREADYEXISTS;
    return Reader(image).read(root);
}

} // namespace corvane::storage
