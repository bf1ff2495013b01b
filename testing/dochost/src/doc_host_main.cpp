// corvane-doc-host: one server document in this process, lent to other processes through the running
// object table as a container would have it registered. Driven over stdin, one command a line, each
// answered by one line; "ready <pid>" comes first:
//   names APP DOC        the container names the workbook                   -> "ok"
//   load FILE            the object's stored state read from the compound file FILE, as a container
//                        loads a saved workbook's object                      -> "ok" or "failed HRESULT"
//   id HEX               the object's identifier list holds HEX (as loaded)  -> "ok"
//   signed               the object is signed: state 2, first signing done   -> "ok"
//   ids                  the identifier list                                  -> "ids HEX..."
//   state                the holder's state                                   -> "state N"
//   refresh              lists the running peers afresh
//                                         -> "refresh RESULT complete FLAG listed FLAG ids HEX..."
//   check QUICK          checks the earlier inkmarks              -> "check RESULT previous FLAG"
//   verify-calls         the arguments other objects verified this one with      -> "verify-calls N..."
//   shown                the message boxes, dialogs and sounds since the last ask -> "shown [WHAT]..."
//   close                the registration is revoked                             -> "ok"
//   distrust             peers of this user count as another user's from now on  -> "ok"
//   exit
// Nobody sits at this process: every message box is answered with its safe button (No, else OK), every
// dialog is cancelled, and each is recorded with the sounds played, for the test to see what the user would
// have met.
#include "corvane/com/remote.h"
#include "corvane/com/runtime.h"
#include "corvane/com/storage.h"
#include "corvane/devices/event_sound.h"
#include "corvane/ui/dialog.h"
#include "corvane/ui/modal_runner.h"
#include "corvane/ui/window_constants.h"
#include "remote_socket.h"
#include "server_resources.h"
#include "vexel_srv_app.h"
#include "vexel_srv_doc.h"

#include <iostream>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using corvane::ComPtr;

// What the user would have seen or heard, in order.
std::vector<std::string> shown;

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n')
            c = '|';
    return text;
}

class RecordingRunner final : public corvane::ui::ModalRunner {
public:
    INT_PTR RunDialog(CDialog& dialog) override {
        shown.push_back("dialog " + std::to_string(dialog.GetTemplateId()));
        return IDCANCEL;
    }
    int ShowMessageBox(const corvane::ui::MessageBoxRequest& request) override {
        shown.push_back("box " + oneLine(request.text));
        const UINT buttons = request.type & MB_TYPEMASK;
        return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? IDNO : IDOK;
    }
    bool ChooseFile(corvane::ui::FileRequest&) override {
        shown.push_back("file");
        return false;
    }
    bool ChooseFont(corvane::ui::FontRequest&) override { return false; }
    bool ChooseColor(corvane::ui::ColorRequest&) override { return false; }
};

class RecordingSounds final : public corvane::devices::SoundSink {
public:
    void Play(const corvane::devices::EventSound& sound) override { shown.push_back("sound " + sound.name); }
};

// The document as other processes reach it: its own interfaces, with the verifications other objects ask of
// it recorded on their way to the document.
class LentDocument final : public IDispatch {
public:
    explicit LentDocument(CVexelSrvDoc& document) : document_(document) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IVexelSrv) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        return document_.ExternalQueryInterface(riid, object);
    }
    ULONG AddRef() override { return document_.ExternalAddRef(); }
    ULONG Release() override { return document_.ExternalRelease(); }

    HRESULT GetTypeInfoCount(UINT* count) override { return dispatch()->GetTypeInfoCount(count); }
    HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return dispatch()->GetTypeInfo(index, locale, info);
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override {
        return dispatch()->GetIDsOfNames(riid, names, count, locale, ids);
    }
    HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* exception, UINT* argumentError) override {
        if (member == dispidSrvVerifyDoc) {
            std::string call;
            for (UINT i = params ? params->cArgs : 0; i-- > 0;)
                call += (call.empty() ? "" : ",") + std::to_string(params->rgvarg[i].lVal);
            verifyCalls.push_back(call);
        }
        return dispatch()->Invoke(member, riid, locale, flags, params, result, exception, argumentError);
    }

    std::vector<std::string> verifyCalls;

private:
    IDispatch* dispatch() {
        IDispatch* own = nullptr;
        document_.ExternalQueryInterface(IID_IVexelSrv, reinterpret_cast<void**>(&own));
        own->Release(); // the document holds it for as long as this object lives
        return own;
    }

    CVexelSrvDoc& document_;
};

// Reads the object's stored state from `path` through its storage interface, as a container does.
HRESULT load(CVexelSrvDoc& document, const std::string& path) {
    ComPtr<IStorage> storage;
    const std::u16string name(path.begin(), path.end());
    HRESULT hr = StgOpenStorage(reinterpret_cast<const OLECHAR*>(name.c_str()), nullptr,
                                STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, storage.put());
    if (FAILED(hr))
        return hr;
    ComPtr<IPersistStorage> persist;
    if (FAILED(hr = document.ExternalQueryInterface(IID_IPersistStorage, persist.putVoid())))
        return hr;
    return persist->Load(storage.get());
}

std::string identifiers(CSignature& holder) {
    std::ostringstream out;
    DWORD id = 0;
    for (int i = 0; holder.m_inkmark.GetSignIDAt(i, &id); ++i)
        out << ' ' << std::hex << std::uppercase << id;
    return out.str();
}

std::u16string wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

} // namespace

int main() {
    CoInitialize(nullptr);
    RegisterServerResources();
    RecordingRunner runner;
    corvane::ui::SetModalRunner(&runner);
    RecordingSounds sounds;
    corvane::devices::SetSoundSink(&sounds);
    auto* document = new CVexelSrvDoc;
    document->SetClassID(CLSID_VexelSrvDoc);
    document->ExternalAddRef();
    CSignature& holder = document->GetHolder();
    LentDocument lent(*document);

    std::cout << "ready " << ::getpid() << std::endl;
    std::string line;
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 0) <= 0) {
            corvane::serveRemoteCalls(10);
            continue;
        }
        if (!std::getline(std::cin, line) || line == "exit")
            break;
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::ostringstream answer;
        if (command == "names") {
            std::string application, name;
            words >> application >> name;
            document->OnHostNamesChanged(wide(application).c_str(), wide(name).c_str(), &lent);
            answer << "ok";
        } else if (command == "load") {
            std::string path;
            words >> std::ws;
            std::getline(words, path);
            const HRESULT hr = load(*document, path);
            if (SUCCEEDED(hr))
                answer << "ok";
            else
                answer << "failed " << std::hex << hr;
        } else if (command == "state") {
            answer << "state " << holder.GetState();
        } else if (command == "shown") {
            answer << "shown";
            for (const std::string& what : std::exchange(shown, {}))
                answer << " [" << what << "]";
        } else if (command == "id") {
            DWORD id = 0;
            words >> std::hex >> id;
            holder.AddObjectID(id);
            answer << "ok";
        } else if (command == "signed") {
            holder.SetState(CSignature::kStateVerified, TRUE);
            holder.m_firstSigning = FALSE;
            answer << "ok";
        } else if (command == "ids") {
            answer << "ids" << identifiers(holder);
        } else if (command == "refresh") {
            const BOOL result = document->RefreshPeerObjects();
            answer << "refresh " << result << " complete " << document->ArePeersComplete() << " listed "
                   << document->ArePeersListed() << " ids" << identifiers(holder);
        } else if (command == "check") {
            int quick = 0;
            words >> quick;
            const BOOL result = holder.CheckPreviousInkmarks(quick);
            answer << "check " << result << " previous " << holder.IsPreviousValid();
        } else if (command == "verify-calls") {
            answer << "verify-calls";
            for (const auto& call : lent.verifyCalls)
                answer << ' ' << call;
        } else if (command == "close") {
            document->RevokeItemMoniker();
            answer << "ok";
        } else if (command == "distrust") {
            corvane::remote::setTrustedUserForTesting(::getuid() + 1);
            answer << "ok";
        } else {
            answer << "unknown command";
        }
        std::cout << answer.str() << std::endl;
    }
    document->RevokeItemMoniker();
    document->ExternalRelease();
    return 0;
}
