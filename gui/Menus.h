#pragma once

class DiscoveryCheckController;
class QMenuBar;

// The application menu (Quit and the update items), the Edit menu, whose commands go to the
// focused control that can do them, and the Radios menu with the check of discovery.
QMenuBar *buildMenuBar(DiscoveryCheckController &check);
