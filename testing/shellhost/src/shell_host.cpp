/*
 * Plays the shell for registered property-sheet handlers, from registry lookup to unloading. Open
 * walks the registry for the file class, loads each handler's module and lets it push page handles
 * into pages_ through the AddPage callback. ShowSheet hands those handles to hosted pages and runs
 * the sheet, and PollUnload then frees the modules that agree. Pages have to be gone before their
 * module is freed, because their code lives in it, so PollUnload belongs after ShowSheet.
 */
#include "corvane/testing/shell_host.h"

#include "corvane/base/registry.h"
#include "corvane/base/text.h"
#include "corvane/com/runtime.h"
#include "corvane/ole/drop_files.h"
#include "corvane/ole/shell_extension.h"
#include "corvane/testing/block_data_object.h"

#include <cstring>

namespace corvane::testing {
namespace {

using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadNowFunction = HRESULT (*)();

// The subkey names of HKEY_CLASSES_ROOT\`path`.
std::vector<std::string> subkeys(const std::string& path) {
    std::vector<std::string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    // The call overwrites size with the name's length, so it is set afresh on each turn. Any error
    // ends the list, the normal one being that no subkeys are left.
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, index, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    RegCloseKey(key);
    return names;
}

// A missing key or a failed read gives an empty string, the same as an empty value.
std::string defaultValue(const std::string& path) {
    char text[MAX_PATH * 2] = "";
    LONG size = sizeof text;
    return RegQueryValueA(HKEY_CLASSES_ROOT, path.c_str(), text, &size) == ERROR_SUCCESS ? text : "";
}

} // namespace

// The header is followed by the names as UTF-16, each ended by a zero unit, and one more zero unit
// closes the list. For the single file "/a" that is 2 + 1 + 1 units, so 8 bytes after the header.
std::vector<BYTE> DropFilesBlock(const std::vector<std::string>& files) {
    DROPFILES header{};
    header.pFiles = sizeof header;
    header.fWide = TRUE;
    std::vector<BYTE> block(sizeof header);
    std::memcpy(block.data(), &header, sizeof header);
    // Low byte first: 0x0041 is stored as 41 00.
    const auto append = [&block](char16_t unit) {
        block.push_back(BYTE(unit & 0xFF));
        block.push_back(BYTE(unit >> 8));
    };
    for (const std::string& file : files) {
        for (const char16_t unit : corvane::utf8ToWide(file))
            append(unit);
        append(0);
    }
    append(0);
    return block;
}

ShellHost::ShellHost(std::string fileClass) : fileClass_(std::move(fileClass)) {}

// Pages are still here only if no sheet took them over. They go first, since destroying a page can
// call back into its module.
ShellHost::~ShellHost() {
    for (HPROPSHEETPAGE page : pages_)
        DestroyPropertySheetPage(page);
    for (Handler& handler : handlers_)
        if (handler.module)
            FreeLibrary(handler.module);
}

// Runs inside Open's AddPages call, so the last entry of handlers_ is the handler that is adding
// the page.
BOOL ShellHost::AddPage(HPROPSHEETPAGE page, LPARAM host) {
    auto* self = reinterpret_cast<ShellHost*>(host);
    self->pages_.push_back(page);
    ++self->handlers_.back().pagesAdded;
    return TRUE;
}

const std::vector<ShellHost::Handler>& ShellHost::Open(const std::vector<std::string>& files) {
    const ComPtr<IDataObject> selection = MakeBlockDataObject(CF_HDROP, DropFilesBlock(files));
    for (const std::string& name : subkeys(fileClass_ + "\\shellex\\PropertySheetHandlers")) {
        CLSID clsid;
        const std::u16string wide = ansiToWide(name);
        if (FAILED(CLSIDFromString(wide.c_str(), &clsid)))
            continue;
        // The entry is made before loading, so a handler that fails still shows up with a null
        // module or E_FAIL. The reference holds for this turn because nothing else is appended to
        // handlers_ meanwhile.
        Handler& handler = handlers_.emplace_back();
        handler.modulePath = defaultValue("CLSID\\" + name + "\\InprocServer32");
        handler.module = LoadLibraryA(handler.modulePath.c_str());
        if (!handler.module)
            continue;
        auto getClassObject =
            reinterpret_cast<GetClassObjectFunction>(GetProcAddress(handler.module, "DllGetClassObject"));
        ComPtr<IClassFactory> factory;
        ComPtr<IShellExtInit> init;
        // A handler that fails here keeps its module loaded until PollUnload or the destructor
        // frees it.
        if (!getClassObject || FAILED(getClassObject(clsid, IID_IClassFactory, factory.putVoid())) ||
            FAILED(factory->CreateInstance(nullptr, IID_IShellExtInit, init.putVoid())))
            continue;
        handler.initialized = init->Initialize(nullptr, selection.get(), nullptr);
        ComPtr<IShellPropSheetExt> sheetExtension;
        // Only a handler that accepted the selection is asked for pages. The host travels as the
        // LPARAM that AddPage casts back.
        if (SUCCEEDED(handler.initialized) && SUCCEEDED(init.as(sheetExtension)))
            sheetExtension->AddPages(&ShellHost::AddPage, reinterpret_cast<LPARAM>(this));
    }
    return handlers_;
}

INT_PTR ShellHost::ShowSheet(const std::string& caption) {
    // Declared before the sheet so that it is destroyed after it: the sheet holds plain pointers
    // to these pages.
    std::vector<std::unique_ptr<CHostedPropertyPage>> hosted;
    CPropertySheet sheet(caption.c_str());
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    for (HPROPSHEETPAGE page : pages_) {
        hosted.push_back(std::make_unique<CHostedPropertyPage>(page));
        sheet.AddPage(hosted.back().get());
    }
    // The hosted pages own the handles from here on.
    pages_.clear();
    const INT_PTR result = sheet.DoModal();
    return result;
}

int ShellHost::PollUnload() {
    int unloaded = 0;
    for (Handler& handler : handlers_) {
        if (!handler.module)
            continue;
        auto canUnloadNow =
            reinterpret_cast<CanUnloadNowFunction>(GetProcAddress(handler.module, "DllCanUnloadNow"));
        if (canUnloadNow && canUnloadNow() == S_OK) {
            FreeLibrary(handler.module);
            // A null module keeps the destructor and later polls from freeing it twice. A module
            // that refuses stays loaded and can be polled again.
            handler.module = nullptr;
            ++unloaded;
        }
    }
    return unloaded;
}

} // namespace corvane::testing
