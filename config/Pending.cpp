#include "app/AppDelegate.h"

// Adding, importing and editing radios are not built yet.
void AppDelegate::addRadio() {}
void AppDelegate::importConfig() {}
void AppDelegate::toggleRadio() {}
void AppDelegate::removeRadio() {}
void AppDelegate::replaceEntries() {}
void AppDelegate::newConfig() {}
