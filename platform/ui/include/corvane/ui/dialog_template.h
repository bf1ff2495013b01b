// A dialog's layout kept in code: its caption and size and, for each control, id, kind, text, rectangle
// in dialog units and style.
#pragma once

#include "corvane/base/types.h"
#include "corvane/ui/window_constants.h"

#include <string>
#include <vector>

enum class ControlKind {
    PushButton,
    DefPushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Static,   // text; SS_CENTER / SS_RIGHT align it
    Icon,     // a picture static
    Edit,     // ES_MULTILINE, ES_PASSWORD, ES_READONLY, ES_NUMBER, ES_UPPERCASE
    ListBox,  // LBS_SORT
    ComboBox, // CBS_DROPDOWN (editable) or CBS_DROPDOWNLIST; CBS_SORT
    ListView, // report view with columns
    Slider,   // TBS_VERT for a vertical one; TBS_BOTH: ticks on both sides
    Progress,
    Custom, // a plain child window the dialog's code draws in
};

struct DialogItem {
    int id;
    ControlKind kind;
    std::string text;
    // Dialog units: x, y, width, height as a resource script gives them.
    int x, y, cx, cy;
    DWORD style = 0;
};

struct DialogTemplate {
    UINT id = 0;
    std::string caption;
    int cx = 0, cy = 0;
    std::vector<DialogItem> items;
    DWORD exStyle = 0;
    // A window without WS_CAPTION has no title bar or frame (a splash, a progress window).
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
};
