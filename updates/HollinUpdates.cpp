#include "updates/HollinUpdates.h"

HollinUpdates &HollinUpdates::shared()
{
    static HollinUpdates instance; // created once, on first use, also under concurrent first uses
    return instance;
}

void HollinUpdates::addMenuItems(QMenu *)
{
    // The updater and its two menu items are not built yet; the menu keeps only Quit.
}
