// A local server program's side of the framework: the switches a container, an automation client or the
// registration program start it with, and the registration of its document template's class in the
// standard form of a local server.
#pragma once

#include "corvane/base/guid.h"
#include "corvane/base/types.h"

#include <string>
#include <vector>

struct IUnknown;

class CDocTemplate;

// What the program was started for. The switches start with '/' or '-' and are read without regard to case.
class CCommandLineInfo {
public:
    enum { FileNew, AppRegister, AppUnregister };

    // "Embedding": started by a container; "Automation": by an automation client; "Unregister" or
    // "Unregserver": asked to remove its registration. Other arguments are left alone.
    void ParseArguments(const std::vector<std::string>& arguments);

    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    int m_nShellCommand = FileNew;
};

enum OLE_APPTYPE { OAT_INPLACE_SERVER = 0, OAT_SERVER = 1 };

class COleTemplateServer {
public:
    // The class `clsid` stands for the documents of `docTemplate` (not owned). With `multiInstance` each
    // object a container creates is served by a new process of its own.
    void ConnectTemplate(REFCLSID clsid, CDocTemplate* docTemplate, BOOL multiInstance);

    // Writes the class under HKEY_CLASSES_ROOT from the template's strings: "<file type id>" with the file
    // type name, its "CLSID" and "Insertable"; "CLSID\{clsid}" (replaced whole) with the file type name,
    // "ProgID", "LocalServer32" (this program's path, quoted as a stored command: corvane/base/process.h),
    // "DefaultIcon", "AuxUserType\2" (the new-file name), "AuxUserType\3" (the window title), and for an
    // in-place server "Insertable" and the verbs "Verb\0" "&Edit,0,2" and "Verb\1" "&Open,0,2". FALSE when a
    // key cannot be written.
    BOOL UpdateRegistry(OLE_APPTYPE type = OAT_INPLACE_SERVER);
    // Removes "CLSID\{clsid}" and the file type id's key with everything below them.
    BOOL Unregister();
    // Removes the file type's shell entries: the extension's key when it names this file type.
    void UnregisterShellFileTypes();

    BOOL IsMultiInstance() const { return m_multiInstance; }

    // Offers the class to other processes: each object asked for is a new document of the template (made
    // hidden), answering the interface asked for. With multiple instances the offer is taken once, so the
    // next object starts a new process. FALSE when the class cannot be offered.
    BOOL RegisterAll();
    // Takes the offer back.
    void Revoke();
    // What the offered class object makes: a new hidden document of the template, answering `riid`. A
    // container that runs the document in its own process calls it directly.
    HRESULT CreateDocument(IUnknown* outer, REFIID riid, void** object);

private:
    std::string DocString(int index) const;

    CLSID m_clsid{};
    CDocTemplate* m_template = nullptr;
    BOOL m_multiInstance = FALSE;
    DWORD m_cookie = 0;
};
