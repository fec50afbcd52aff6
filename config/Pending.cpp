#include "app/AppDelegate.h"

// Saving, adding, importing and editing radios are not built yet.
void AppDelegate::save() {}
void AppDelegate::writeConfig() {}
void AppDelegate::addRadio() {}
void AppDelegate::importConfig() {}
void AppDelegate::toggleRadio() {}
void AppDelegate::removeRadio() {}
void AppDelegate::replaceEntries() {}
void AppDelegate::newConfig() {}
