#pragma once

#include <QMainWindow>
#include <QMap>
#include <QString>

class ConfigurationController;
class DiscoveryController;
class ElidingLabel;
class OperationGate;
class QAction;
class QCheckBox;
class QLabel;
class QListView;
class QMenuBar;
class QPushButton;
class RadioListModel;
class ServiceButton;
class ServiceController;
class StatusReport;
class Uninstaller;

// The main window: the radio list and the selected radio's details, the service bar and the
// status line. It shows what the controllers publish and forwards the user's actions to them;
// every control that starts an operation is inert while the gate is closed.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(ConfigurationController &configuration, ServiceController &service, const DiscoveryController &discovery,
        Uninstaller &uninstaller, OperationGate &gate, StatusReport &status, QMenuBar *menuBar);

    // The smallest content, and the size the window opens at: the detail panel's DISCOVERY pair
    // (its caption, value and the spacing before them) is added to the heights the window had before.
    static constexpr int discoveryPairHeight = 43;
    static constexpr int minimumWidth = 880;
    static constexpr int minimumHeight = 580 + discoveryPairHeight;
    static constexpr int initialWidth = 960;
    static constexpr int initialHeight = 620 + discoveryPairHeight;

    // The row of the selected radio as the list last saw it, or -1.
    int selectedRow() const;
    void selectRow(int row);

protected:
    void changeEvent(QEvent *event) override;

private slots:
    void showRadios();
    void showSelectedRadio();
    void showDiscovery();
    void showServiceState();
    void followGate();
    void includeSelectedRadio(bool included);
    void removeSelectedRadio();
    void showFolder();

private:
    void build();
    void addRadiosMenu();

    ConfigurationController &m_configuration;
    ServiceController &m_service;
    const DiscoveryController &m_discovery;
    Uninstaller &m_uninstaller;
    OperationGate &m_gate;
    StatusReport &m_status;
    RadioListModel *m_model = nullptr;
    QListView *m_radioList = nullptr;
    ElidingLabel *m_detailTitle = nullptr;
    QMap<QString, ElidingLabel *> m_detailValues;
    ElidingLabel *m_discoveryValue = nullptr;
    QLabel *m_portNote = nullptr;
    QCheckBox *m_includeCheckBox = nullptr;
    QPushButton *m_removeRadioButton = nullptr;
    QList<QPushButton *> m_operationButtons; // start an operation: inert while the gate is closed
    QList<QAction *> m_operationActions; // the same, in the menus
    QPushButton *m_reloadButton = nullptr; // inert only while a wait holds the window
    QLabel *m_serviceState = nullptr;
    QLabel *m_serviceStartup = nullptr;
    ServiceButton *m_serviceButton = nullptr;
    QLabel *m_statusLine = nullptr;
};
