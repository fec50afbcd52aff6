#pragma once

#include "gui/ConfigurationController.h"
#include "gui/DiscoveryCheckController.h"
#include "gui/DiscoveryController.h"
#include "gui/OperationGate.h"
#include "gui/ServiceController.h"
#include "gui/StatusReport.h"
#include "gui/Uninstaller.h"
#include "gui/dialog/Dialogs.h"
#include "platform/Places.h"

#include <QObject>
#include <memory>

class MainWindow;

// The configurator: the gate, the controllers and the main window over one set of places,
// wired together.
class Configurator : public QObject {
    Q_OBJECT
public:
    explicit Configurator(platform::Places places, QObject *parent = nullptr);
    ~Configurator() override;

    // The menus and the window; nothing is loaded and nothing runs on its own yet.
    void build();
    // As the application starts: builds, starts the status checks, shows the window centred
    // and then offers to update an outdated installed service.
    void launch();

    const platform::Places &places() const { return m_places; }
    OperationGate &gate() { return m_gate; }
    const OperationGate &gate() const { return m_gate; }
    StatusReport &status() { return m_status; }
    ConfigurationController &configuration() { return m_configuration; }
    const ConfigurationController &configuration() const { return m_configuration; }
    ServiceController &service() { return m_service; }
    const ServiceController &service() const { return m_service; }
    DiscoveryController &discovery() { return m_discovery; }
    DiscoveryCheckController &discoveryCheck() { return m_discoveryCheck; }
    Uninstaller &uninstaller() { return m_uninstaller; }
    const Dialogs &dialogs() const { return m_dialogs; }
    // Null until built.
    MainWindow *window() const { return m_window.get(); }

private:
    const platform::Places m_places;
    Dialogs m_dialogs;
    OperationGate m_gate;
    StatusReport m_status;
    ConfigurationController m_configuration;
    ServiceController m_service;
    DiscoveryController m_discovery;
    DiscoveryCheckController m_discoveryCheck;
    Uninstaller m_uninstaller;
    std::unique_ptr<MainWindow> m_window;
};
