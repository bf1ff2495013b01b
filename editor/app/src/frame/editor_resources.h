// The editor's resources: its string table, menus, accelerators, toolbars, dialog templates and pictures.
#pragma once

// Registers them with the UI layer; the program and its tests call it once before the first window.
void RegisterEditorResources();
// The symbol view's tool cursors, under their resource ids.
void RegisterSymbolViewCursors();

// The bitmap view's tool cursors, by their resource ids.
void RegisterToolCursors();
