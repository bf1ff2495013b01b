/*
 * Looks commands and notifications up in a target's own tables and runs the first entry that
 * matches, in table order. The same entry point serves to run a command, to refresh the state of
 * its buttons or menu items, and to ask whether a handler exists.
 */
#include "corvane/ui/cmd_target.h"

#include <QApplication>
#include <QGuiApplication>

BOOL CCmdTarget::OnCmdMsg(UINT id, UINT code, CCmdUI* cmdUI) {
    // A probe matches id range and code as a real dispatch does, but runs nothing.
    if (cmdUI && cmdUI->m_bProbe) {
        for (const auto& command : m_commands)
            if (id >= command.first && id <= command.last && command.code == code)
                return TRUE;
        return FALSE;
    }
    if (cmdUI) {
        for (const auto& update : m_updates)
            if (update.id == id) {
                cmdUI->m_bHandled = true;
                update.run(cmdUI);
                return TRUE;
            }
        return FALSE;
    }
    for (const auto& command : m_commands)
        if (id >= command.first && id <= command.last && command.code == code) {
            command.run(id);
            return TRUE;
        }
    return FALSE;
}

BOOL CCmdTarget::OnNotifyMsg(UINT id, UINT code, NMHDR* header, LRESULT* result) {
    for (const auto& notify : m_notifies)
        if (notify.id == id && notify.code == code) {
            notify.run(header, result);
            return TRUE;
        }
    return FALSE;
}

void CCmdTarget::BeginWaitCursor() {
    if (!QApplication::instance())
        return;
    // Qt stacks override cursors, so the depth counts this target's own pushes and EndWaitCursor
    // pops no more than those.
    ++m_waitDepth;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CCmdTarget::EndWaitCursor() {
    if (m_waitDepth == 0)
        return;
    --m_waitDepth;
    QApplication::restoreOverrideCursor();
}
