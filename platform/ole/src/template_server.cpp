// Command-line switches and the registration of a local server's document class.
#include "corvane/ole/template_server.h"

#include "corvane/base/module.h"
#include "corvane/base/registry.h"
#include "corvane/ole/control_module.h"
#include "corvane/ui/doc_template.h"

#include <strings.h>

void CCommandLineInfo::ParseArguments(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) {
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

} // namespace

BOOL COleTemplateServer::UpdateRegistry(OLE_APPTYPE type) {
    const std::string progId = DocString(CDocTemplate::regFileTypeId);
    const std::string typeName = DocString(CDocTemplate::regFileTypeName);
    const auto program = corvane::modulePath(corvane::programModule());
    if (progId.empty() || !program)
        return FALSE;
    const std::string clsid = corvane::guidToString(m_clsid);
    const std::string classKey = "CLSID\\" + clsid;
    RegDeleteTreeA(HKEY_CLASSES_ROOT, classKey.c_str());
    std::vector<std::pair<std::string, std::string>> values = {
        {progId, typeName},
        {progId + "\\CLSID", clsid},
        {classKey, typeName},
        {classKey + "\\ProgID", progId},
        {classKey + "\\LocalServer32", *program},
        {classKey + "\\DefaultIcon", *program + ",1"},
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
    return AfxOleUnregisterClass(m_clsid, progId.empty() ? nullptr : progId.c_str());
}

void COleTemplateServer::UnregisterShellFileTypes() {
    const std::string progId = DocString(CDocTemplate::regFileTypeId);
    const std::string extension = DocString(CDocTemplate::filterExt);
    if (progId.empty() || extension.empty())
        return;
    // Another program's file type under the same extension stays.
    char named[256] = {};
    LONG size = sizeof named;
    if (RegQueryValueA(HKEY_CLASSES_ROOT, extension.c_str(), named, &size) == ERROR_SUCCESS &&
        progId == named)
        RegDeleteTreeA(HKEY_CLASSES_ROOT, extension.c_str());
}
