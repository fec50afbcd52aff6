#pragma once

class QMenuBar;

// The application menu (Quit and the update items) and the Edit menu, whose commands go to the
// focused control that can do them.
QMenuBar *buildMenuBar();
