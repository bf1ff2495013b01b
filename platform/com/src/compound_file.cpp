// Compound files through libgsf: its reader and writer go from start to finish, so the whole tree is read
// at once and written at once.
#include "compound_file.h"

#include "corvane/base/text.h"

#include <cstring>
#include <gsf/gsf-infile-impl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>
#include <mutex>
#include <unordered_set>

namespace corvane::storage {
namespace {

constexpr BYTE signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Deeper nesting than this is taken for a damaged directory rather than followed.
constexpr int maxDepth = 256;

void ignoreMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void initialise() {
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // A damaged file is reported through its result code; the reader's own remarks about it would
        // only land on the program's standard error.
        const auto remarks = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE |
                                            G_LOG_LEVEL_INFO);
        for (const char* domain : {"libgsf", "libgsf:msole"})
            g_log_set_handler(domain, remarks, ignoreMessage, nullptr);
    });
}

// Releases a GObject when the scope ends.
template <class T> struct Owned {
    T* object;
    ~Owned() {
        if (object)
            g_object_unref(object);
    }
};

// Child `index` of a storage; null when its entry is damaged. This is what gsf_infile_child_by_index does,
// except that the failure is not also printed as a warning of the default log domain.
GsfInput* openChild(GsfInfile* directory, int index) {
    GError* error = nullptr;
    GsfInput* child =
        GSF_INFILE_CLASS(G_OBJECT_GET_CLASS(directory))->child_by_index(directory, index, &error);
    if (error)
        g_error_free(error);
    if (child)
        gsf_input_set_container(child, directory);
    return child;
}

HRESULT readStorage(GsfInfile* directory, Element& storage, size_t imageSize, int depth) {
    if (depth > maxDepth)
        return STG_E_DOCFILECORRUPT;
    const int count = gsf_infile_num_children(directory);
    std::unordered_set<std::u16string> names;
    for (int i = 0; i < count; ++i) {
        Owned<GsfInput> child{openChild(directory, i)};
        if (!child.object)
            return STG_E_DOCFILECORRUPT;
        const char* name = gsf_input_name(child.object);
        auto element = std::make_shared<Element>();
        element->name = utf8ToWide(name ? name : "");
        if (!names.insert(nameKey(element->name)).second)
            return STG_E_DOCFILECORRUPT; // two elements of one name could not be told apart
        GsfInfile* childDirectory = GSF_INFILE(child.object);
        if (gsf_infile_num_children(childDirectory) >= 0) {
            element->type = STGTY_STORAGE;
            guint8 clsid[16];
            if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child.object), clsid))
                element->clsid = guidFromBytes(clsid);
            if (HRESULT hr = readStorage(childDirectory, *element, imageSize, depth + 1); FAILED(hr))
                return hr;
        } else {
            const gsf_off_t size = gsf_input_size(child.object);
            // A stream cannot hold more bytes than the file that carries it.
            if (size < 0 || size_t(size) > imageSize)
                return STG_E_DOCFILECORRUPT;
            element->bytes.resize(size_t(size));
            if (size > 0 && !gsf_input_read(child.object, size_t(size), element->bytes.data()))
                return STG_E_DOCFILECORRUPT;
        }
        storage.children.push_back(std::move(element));
    }
    return S_OK;
}

HRESULT writeStorage(GsfOutfile* directory, const Element& storage) {
    for (const auto& child : storage.children) {
        const bool isStorage = child->type == STGTY_STORAGE;
        Owned<GsfOutput> output{gsf_outfile_new_child(directory, wideToUtf8(child->name).c_str(), isStorage)};
        if (!output.object)
            return STG_E_CANTSAVE;
        bool written = true;
        if (isStorage) {
            const auto clsid = guidToBytes(child->clsid);
            gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(output.object), clsid.data());
            if (HRESULT hr = writeStorage(GSF_OUTFILE(output.object), *child); FAILED(hr))
                return hr;
        } else if (!child->bytes.empty()) {
            written = gsf_output_write(output.object, child->bytes.size(), child->bytes.data());
        }
        if (!gsf_output_close(output.object) || !written)
            return STG_E_CANTSAVE;
    }
    return S_OK;
}

} // namespace

bool hasCompoundSignature(std::span<const BYTE> image) {
    return image.size() >= sizeof signature && std::memcmp(image.data(), signature, sizeof signature) == 0;
}

HRESULT readCompoundFile(std::span<const BYTE> image, Element& root) {
    if (!hasCompoundSignature(image))
        return STG_E_FILEALREADYEXISTS;
    initialise();
    Owned<GsfInput> input{gsf_input_memory_new(image.data(), gsf_off_t(image.size()), FALSE)};
    GError* error = nullptr;
    Owned<GsfInfile> file{gsf_infile_msole_new(input.object, &error)};
    if (error)
        g_error_free(error);
    if (!file.object)
        return STG_E_DOCFILECORRUPT;
    root.type = STGTY_STORAGE;
    guint8 clsid[16];
    if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(file.object), clsid))
        root.clsid = guidFromBytes(clsid);
    return readStorage(file.object, root, image.size(), 0);
}

HRESULT writeCompoundFile(const Element& root, std::vector<BYTE>& image) {
    initialise();
    Owned<GsfOutput> sink{gsf_output_memory_new()};
    {
        Owned<GsfOutfile> file{gsf_outfile_msole_new(sink.object)};
        if (!file.object)
            return STG_E_CANTSAVE;
        const auto clsid = guidToBytes(root.clsid);
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(file.object), clsid.data());
        HRESULT hr = writeStorage(file.object, root);
        const bool closed = gsf_output_close(GSF_OUTPUT(file.object));
        if (FAILED(hr))
            return hr;
        if (!closed)
            return STG_E_CANTSAVE;
    }
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.object));
    const gsf_off_t size = gsf_output_size(sink.object);
    if (!bytes || size <= 0)
        return STG_E_CANTSAVE;
    image.assign(bytes, bytes + size);
    return S_OK;
}

} // namespace corvane::storage
