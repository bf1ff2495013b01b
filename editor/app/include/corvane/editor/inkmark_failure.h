// How the editor's inkmark commands report what the engine left as its last failure.
#pragma once

class CCryptData;
class CWnd;

// The engine's last failure over `parent`, unless there is none or the file's trial load has shown it
// already (the user would otherwise read the same failure twice).
void ShowInkmarkFailure(const CCryptData& inkmark, CWnd* parent);
