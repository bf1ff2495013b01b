// The extension object: its installation in a message window, its menu command and the file it inserts.
#include "inkmark_exch_ext.h"

#include "corvane/base/strings.h"
#include "corvane/mailext/exch_ids.h"
#include "corvane/ui/common_dialogs.h"
#include "corvane/ui/menu.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

using namespace vexel::exch;

// Links a message window of the mail client to the embedding of inkmark files. Install takes one
// major client build, keeps the message and looks for its body window; InstallCommands adds the
// menu item, and DoCommand asks for a file, creates an attachment and passes both to
// ReadInkmarkFile. The client's attached-file event reaches that same method, which goes on only
// while m_ownInsertion is set, and m_insertFile makes it skip one insertion. The message and the
// kept callback are counted references, given back here.
CInkmarkExchExt::~CInkmarkExchExt() {
    if (m_keptCallback)
        m_keptCallback->Release();
    if (m_message)
        m_message->Release();
}

HRESULT CInkmarkExchExt::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Each of the three bases brings its own IUnknown, so IUnknown is answered with the IExchExt
    // one whichever interface is asked: COM compares that pointer to tell whether two interfaces
    // belong to one object.
    if (riid == IID_IUnknown || riid == IID_IExchExt)
        *object = static_cast<IExchExt*>(this);
    else if (riid == IID_IExchExtAttachedFileEvents)
        *object = static_cast<IExchExtAttachedFileEvents*>(this);
    else if (riid == IID_IExchExtCommands)
        *object = static_cast<IExchExtCommands*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CInkmarkExchExt::AddRef() {
    return m_refs.fetch_add(1) + 1;
}

ULONG CInkmarkExchExt::Release() {
    // fetch_sub gives the count before the subtraction: a count of 1 leaves 0 and deletes the
    // object. The local copy is returned because the member is gone by then.
    const ULONG left = m_refs.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CInkmarkExchExt::Install(IExchExtCallback* callback, ULONG, ULONG) {
    ULONG build = 0;
    // Build 0x000C0001 has the high word 0x000C, not 0x000D, so the extension declines it.
    if (!callback || FAILED(callback->GetVersion(&build, EECBGV_GETBUILDVERSION)) ||
        (build & EECBGV_BUILDVERSION_MAJOR_MASK) >> 16 != kClientMajorBuild)
        return S_FALSE;
    IUnknown* store = nullptr;
    IMAPIProp* item = nullptr;
    const HRESULT found = callback->GetObject(&store, &item);
    if (store)
        store->Release();
    if (SUCCEEDED(found) && item) {
        // The message is held for as long as this object lives, and given back with it.
        if (m_message)
            m_message->Release();
        m_message = nullptr;
        // The query takes its own reference, so the item's is released next. If it fails,
        // m_message stays null and DoCommand declines after the chooser.
        item->QueryInterface(&m_message);
        item->Release();
        HWND window = nullptr;
        if (SUCCEEDED(callback->GetWindow(&window)))
            m_bodyWindow = FindMessageBody(window);
    }
    if (!m_bodyWindow && !m_keptCallback) {
        // The body may not exist yet: it is looked for again when a file is inserted.
        m_keptCallback = callback;
        m_keptCallback->AddRef();
    }
    return found;
}

HWND FindMessageBody(HWND window) {
    char className[MAX_PATH];
    if (!window || GetClassNameA(window, className, MAX_PATH) == 0)
        return nullptr;
    for (HWND child = FindWindowExA(window, nullptr, nullptr, nullptr); child;
         child = FindWindowExA(window, child, nullptr, nullptr)) {
        if (std::ranges::find(kBodyIds, GetDlgCtrlID(child)) != std::end(kBodyIds))
            return child;
        if (HWND below = FindMessageBody(child))
            return below;
    }
    return nullptr;
}

HRESULT CInkmarkExchExt::InstallCommands(IExchExtCallback* callback, HWND, HMENU, UINT* commandBase, TBENTRY*,
                                         UINT, ULONG) {
    HMENU menu = nullptr;
    ULONG first = 0;
    ULONG last = 0;
    if (!callback || !commandBase ||
        FAILED(callback->GetMenuPos(kClientInsertMenuAnchor, &menu, &first, &last, 0)))
        return S_FALSE;
    const std::string text = corvane::loadString(kMenuText);
    InsertMenuA(menu, first, MF_BYPOSITION | MF_STRING, *commandBase, text.c_str());
    // Takes the id for this command and advances the client's counter, so that the next command
    // gets another one.
    m_commandId = (*commandBase)++;
    return S_OK;
}

void CInkmarkExchExt::InitMenu(IExchExtCallback* callback) {
    HMENU menu = nullptr;
    if (callback && SUCCEEDED(callback->GetMenu(&menu)))
        EnableMenuItem(menu, m_commandId, MF_BYCOMMAND | MF_ENABLED);
}

HRESULT CInkmarkExchExt::QueryHelpText(UINT command, ULONG flags, LPSTR text, UINT size) {
    if (command != m_commandId || !(flags & EECQHT_STATUS) || !text || size == 0)
        return S_FALSE;
    const std::string help = corvane::loadString(kStatusHelp);
    // One byte is kept for the terminator: a size of 5 takes at most 4 characters.
    const size_t copied = std::min<size_t>(help.size(), size - 1);
    std::memcpy(text, help.data(), copied);
    text[copied] = '\0';
    return S_OK;
}

HRESULT CInkmarkExchExt::DoCommand(IExchExtCallback*, UINT command) {
    if (command == kClientInsertFile) {
        m_insertFile = TRUE;
        return S_FALSE;
    }
    // m_commandId is 0 until InstallCommands has run, so a command 0 would otherwise match it.
    if (command != m_commandId || command == 0)
        return S_FALSE;
    CFileDialog chooser(TRUE, "DMK", nullptr, OFN_HIDEREADONLY,
                        "signature files(*.dmk)|*.dmk|All files(*.*)|*.*||", CWnd::FromHandle(m_bodyWindow));
    const std::string title = corvane::loadString(kOpenTitle);
    chooser.m_ofn.lpstrTitle = title.c_str();
    chooser.m_ofn.nFilterIndex = 1;
    // A name longer than the chooser's buffer of a path is no choice, as the chooser itself refuses it.
    if (chooser.DoModal() != IDOK || chooser.GetPathName().size() >= MAX_PATH)
        return S_OK;
    if (!m_message)
        return S_FALSE;
    ULONG number = 0;
    IAttach* attachment = nullptr;
    if (FAILED(m_message->CreateAttach(nullptr, MAPI_DEFERRED_ERRORS, &number, &attachment)))
        return S_FALSE;
    // The flag is up only during this call, which tells it apart from a call through
    // OnReadPattFromSzFile.
    m_ownInsertion = TRUE;
    const BOOL inserted = ReadInkmarkFile(attachment, chooser.GetPathName().c_str());
    m_ownInsertion = FALSE;
    attachment->Release();
    // An attachment that received nothing would go out with the message as an empty one.
    if (!inserted)
        m_message->DeleteAttach(number, 0, nullptr, 0);
    return S_OK;
}

HRESULT CInkmarkExchExt::OnReadPattFromSzFile(IAttach* attachment, LPSTR file, ULONG) {
    ReadInkmarkFile(attachment, file);
    // The client goes on with its own reading either way.
    return S_FALSE;
}

BOOL CInkmarkExchExt::ReadInkmarkFile(IAttach* attachment, const char* file) {
    // This test comes before m_insertFile is read, so a file event from the client leaves that
    // flag for the next own insertion to clear.
    if (!m_ownInsertion)
        return FALSE;
    if (m_insertFile) {
        m_insertFile = FALSE;
        return FALSE;
    }
    const size_t length = file ? std::strlen(file) : 0;
    // The length test keeps the subtractions from wrapping. In "a.dmk" the dot is at 5 - 4 = 1;
    // "a.dmk.txt" ends in "txt" and is refused.
    if (length < 4 || file[length - 4] != '.' || strcasecmp(file + length - 3, "dmk") != 0)
        return FALSE;
    if (!m_bodyWindow) {
        HWND window = nullptr;
        if (!m_keptCallback || FAILED(m_keptCallback->GetWindow(&window)))
            return FALSE;
        m_bodyWindow = FindMessageBody(window);
        if (!m_bodyWindow)
            return FALSE;
    }
    return SUCCEEDED(EmbedInkmarkFile(m_bodyWindow, attachment, file));
}
