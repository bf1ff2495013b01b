// Command-line switches and the registration of a local server's document class.
#include "corvane/ole/template_server.h"

#include "corvane/base/files.h"
#include "corvane/base/module.h"
#include "corvane/base/process.h"
#include "corvane/base/registry.h"
#include "corvane/com/object.h"
#include "corvane/com/runtime.h"
#include "corvane/ole/control_module.h"
#include "corvane/ole/server_doc.h"
#include "corvane/ui/doc_template.h"

#include <strings.h>
#include <utility>

// Turns start-up switches into flags, and offers one document template to COM clients as a class
// they can create. ConnectTemplate comes first, since the class id, template and instance mode it
// stores are what the registry code and the factory work from. RegisterAll hands COM a
// DocumentFactory; a client's CreateInstance on it comes back through CreateDocument, which opens
// a new document and answers with the asked interface. The registry entries and the running
// registration are separate: UpdateRegistry and Unregister handle the first, RegisterAll and
// Revoke the second, tracked by m_cookie.
void CCommandLineInfo::ParseArguments(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) {
        // A lone mark or a plain file name is passed over. Just one mark is stripped, so
        // "--Embedding" is compared as "-Embedding" and matches nothing.
        if (argument.size() < 2 || (argument[0] != '/' && argument[0] != '-'))
            continue;
        const char* name = argument.c_str() + 1;
        if (strcasecmp(name, "Embedding") == 0)
            m_bRunEmbedded = TRUE;
        else if (strcasecmp(name, "Automation") == 0)
            m_bRunAutomated = TRUE;
        else if (strcasecmp(name, "Unregister") == 0 || strcasecmp(name, "Unregserver") == 0)
            m_nShellCommand = AppUnregister;
    }
}

void COleTemplateServer::ConnectTemplate(REFCLSID clsid, CDocTemplate* docTemplate, BOOL multiInstance) {
    m_clsid = clsid;
    m_template = docTemplate;
    m_multiInstance = multiInstance;
}

// Gives an empty string when no template is connected; callers take empty as "not available".
std::string COleTemplateServer::DocString(int index) const {
    std::string text;
    if (m_template)
        m_template->GetDocString(text, CDocTemplate::DocStringIndex(index));
    return text;
}

namespace {

// One default value under HKEY_CLASSES_ROOT.
bool writeClassesValue(const std::string& key, const std::string& value) {
    return RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), DWORD(value.size())) ==
           ERROR_SUCCESS;
}

// The class object the template server offers: each instance is a new document.
class DocumentFactory : public corvane::ComObject<IClassFactory> {
public:
    explicit DocumentFactory(COleTemplateServer& server) : server_(server) {}
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        return server_.CreateDocument(outer, riid, object);
    }
    HRESULT LockServer(BOOL lock) override {
        // The lock is a count for the whole application, so each TRUE needs its own FALSE.
        lock ? AfxOleLockApp() : AfxOleUnlockApp();
        return S_OK;
    }

private:
    COleTemplateServer& server_;
};

} // namespace

BOOL COleTemplateServer::UpdateRegistry(OLE_APPTYPE type) {
    const std::string progId = DocString(CDocTemplate::regFileTypeId);
    const std::string typeName = DocString(CDocTemplate::regFileTypeName);
    const auto path = corvane::modulePath(corvane::programModule());
    // Checked before the old class key is deleted, so a template without a ProgID leaves the
    // registry as it was.
    if (progId.empty() || !path)
        return FALSE;
    // The registry keeps the program's path as ANSI text.
    const std::string program = corvane::ansiPath(*path);
    const std::string clsid = corvane::guidToString(m_clsid);
    const std::string classKey = "CLSID\\" + clsid;
    // Removed first so that subkeys an earlier registration wrote, such as Verb or Insertable, do
    // not survive under a type that no longer writes them.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, classKey.c_str());
    std::vector<std::pair<std::string, std::string>> values = {
        {progId, typeName},
        {progId + "\\CLSID", clsid},
        {classKey, typeName},
        {classKey + "\\ProgID", progId},
        {classKey + "\\LocalServer32", corvane::quoteStoredCommand({program})},
        {classKey + "\\DefaultIcon", program + ",1"},
        {classKey + "\\AuxUserType\\2", DocString(CDocTemplate::fileNewName)},
        {classKey + "\\AuxUserType\\3", DocString(CDocTemplate::windowTitle)},
    };
    if (type == OAT_INPLACE_SERVER) {
        values.insert(values.end(), {{progId + "\\Insertable", ""},
                                     {classKey + "\\Insertable", ""},
                                     {classKey + "\\Verb\\0", "&Edit,0,2"},
                                     {classKey + "\\Verb\\1", "&Open,0,2"}});
    }
    for (const auto& [key, value] : values)
        if (!writeClassesValue(key, value))
            return FALSE;
    return TRUE;
}

BOOL COleTemplateServer::Unregister() {
    const std::string progId = DocString(CDocTemplate::regFileTypeId);
    // An empty ProgID is passed as null, never as an empty key name.
    return AfxOleUnregisterClass(m_clsid, progId.empty() ? nullptr : progId.c_str());
}

void COleTemplateServer::UnregisterShellFileTypes() {
    const std::string progId = DocString(CDocTemplate::regFileTypeId);
    const std::string extension = DocString(CDocTemplate::filterExt);
    // Both are needed: the extension names the key, the ProgID tells whose it is.
    if (progId.empty() || extension.empty())
        return;
    // Another program's file type under the same extension stays.
    char named[256] = {};
    // In bytes, with the terminator. A longer value makes the query fail, and the key then stays.
    LONG size = sizeof named;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, extension.c_str(), named, &size) == ERROR_SUCCESS &&
        progId == named)
        RegDeleteTreeA(HKEY_CLASSES_ROOT, extension.c_str());
}

HRESULT COleTemplateServer::CreateDocument(IUnknown* outer, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (!m_template)
        return E_UNEXPECTED;
    // A null path asks for a new document and FALSE keeps it hidden.
    auto* document = dynamic_cast<COleServerDoc*>(m_template->OpenDocumentFile(nullptr, FALSE));
    if (!document)
        return E_OUTOFMEMORY;
    document->SetClassID(m_clsid);
    // Held while it answers, so a refused interface closes the document through its last release.
    document->ExternalAddRef();
    const HRESULT hr = document->ExternalQueryInterface(riid, object);
    document->ExternalRelease();
    return hr;
}

BOOL COleTemplateServer::RegisterAll() {
    // A nonzero cookie means the class is already registered, so a repeated call changes nothing.
    if (m_cookie)
        return TRUE;
    corvane::ComPtr<IClassFactory> factory;
    // The factory keeps a reference to this server, which must therefore outlive the registration.
    corvane::makeObject<IClassFactory, DocumentFactory>(factory, *this);
    return SUCCEEDED(CoRegisterClassObject(m_clsid, factory.get(), CLSCTX_LOCAL_SERVER,
                                           m_multiInstance ? REGCLS_SINGLEUSE : REGCLS_MULTIPLEUSE,
                                           &m_cookie));
}

void COleTemplateServer::Revoke() {
    // The cookie is zeroed as it is read, so a second Revoke does nothing and RegisterAll can
    // register again.
    if (m_cookie)
        CoRevokeClassObject(std::exchange(m_cookie, 0));
}
