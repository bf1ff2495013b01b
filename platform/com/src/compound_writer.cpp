// Writes a storage tree as a compound file through libgsf, whose writer goes from start to finish: the
// whole tree at once.
#include "compound_file.h"
#include "corvane/base/text.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>
#include <mutex>

namespace corvane::storage {
namespace {

// Initialises libgsf on the first save; threads arriving meanwhile wait until it is done.
void initialise() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Releases a GObject when the scope ends.
template <class T> struct Owned {
    T* object;
    ~Owned() {
        if (object)
            g_object_unref(object);
    }
};

// Writes the children one after another, each filled and closed before the next is created, and
// calls itself for nested storages.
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
        // The close comes first in the condition so that it also happens after a failed write.
        if (!gsf_output_close(output.object) || !written)
            return STG_E_CANTSAVE;
    }
    return S_OK;
}

} // namespace

HRESULT writeCompoundFile(const Element& root, std::vector<BYTE>& image) {
    initialise();
    Owned<GsfOutput> sink{gsf_output_memory_new()};
    {
        // The inner scope releases the compound file before the finished bytes are taken from the
        // sink.
        Owned<GsfOutfile> file{gsf_outfile_msole_new(sink.object)};
        if (!file.object)
            return STG_E_CANTSAVE;
        const auto clsid = guidToBytes(root.clsid);
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(file.object), clsid.data());
        HRESULT hr = writeStorage(file.object, root);
        // Closing completes the image in the sink, so it must come before the bytes are read. It
        // is done even when writeStorage failed, whose error is then the one returned.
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
    // The bytes belong to the sink, which is released on return, so the caller gets a copy.
    image.assign(bytes, bytes + size);
    return S_OK;
}

} // namespace corvane::storage
