#include "gui/MainWindow.h"

#include "core/Document.h"
#include "core/PortNote.h"
#include "gui/ConfigurationController.h"
#include "gui/DiscoveryController.h"
#include "gui/OperationGate.h"
#include "gui/RadioList.h"
#include "gui/ServiceController.h"
#include "gui/StatusReport.h"
#include "gui/Uninstaller.h"
#include "gui/style/Styles.h"
#include "gui/widgets/ElidingLabel.h"
#include "gui/widgets/PlainLabel.h"
#include "gui/widgets/Separator.h"
#include "gui/widgets/ServiceButton.h"
#include "gui/widgets/StatusLine.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QVBoxLayout *column(int spacing)
{
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout *row()
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->setAlignment(Qt::AlignVCenter);
    return layout;
}

QLabel *label(const QString &text, int size, QFont::Weight weight = QFont::Normal, bool secondary = false)
{
    auto *result = new PlainLabel; // plain text: labels may carry outside words, never markup
    result->setText(text);
    result->setTextInteractionFlags(Qt::NoTextInteraction);
    styles::styleLabel(result, size, weight, secondary);
    return result;
}

template <typename Receiver, typename Slot> QPushButton *button(const QString &title, Receiver *receiver, Slot slot)
{
    auto *result = new QPushButton(title);
    result->setAutoDefault(false);
    QObject::connect(result, &QPushButton::clicked, receiver, slot);
    return result;
}

// The window's content: 880 x 623 at least, and never less than its controls need, so that a
// squeezed window cannot make them overlap (as a window laid out by constraints stops shrinking).
class Content : public QWidget {
public:
    QSize minimumSizeHint() const override
    {
        return QWidget::minimumSizeHint().expandedTo(QSize(MainWindow::minimumWidth, MainWindow::minimumHeight));
    }
};

QWidget *holding(QLayout *layout)
{
    auto *widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}

QColor colourOf(service::ServiceStatus::Colour colour, const QPalette &palette)
{
    switch (colour) {
    case service::ServiceStatus::Colour::Green:
        return styles::successColour(palette);
    case service::ServiceStatus::Colour::Orange:
        return styles::warningColour(palette);
    case service::ServiceStatus::Colour::Red:
        return styles::failureColour(palette);
    case service::ServiceStatus::Colour::Secondary:
        break;
    }
    return styles::secondaryTextColour(palette);
}

} // namespace

MainWindow::MainWindow(ConfigurationController &configuration, ServiceController &service, const DiscoveryController &discovery,
    Uninstaller &uninstaller, OperationGate &gate, StatusReport &status, QMenuBar *menuBar)
    : m_configuration(configuration)
    , m_service(service)
    , m_discovery(discovery)
    , m_uninstaller(uninstaller)
    , m_gate(gate)
    , m_status(status)
{
    setWindowTitle(QStringLiteral("TarnwickPro"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (menuBar)
        setMenuBar(menuBar);
    build();
    addRadiosMenu();

    connect(&configuration, &ConfigurationController::radiosChanged, this, &MainWindow::showRadios);
    connect(&service, &ServiceController::stateChanged, this, &MainWindow::showServiceState);
    connect(&discovery, &DiscoveryController::changed, this, &MainWindow::showDiscovery);
    connect(&service, &ServiceController::canToggleChanged, m_serviceButton, &QPushButton::setEnabled);
    connect(&gate, &OperationGate::closedChanged, this, &MainWindow::followGate);
    connect(&gate, &OperationGate::exclusiveChanged, m_reloadButton,
        [this](bool exclusive) { m_reloadButton->setEnabled(!exclusive); });
    connect(&status, &StatusReport::textChanged, m_statusLine, &QLabel::setText);
    connect(&status, &StatusReport::toolTipChanged, m_statusLine, &QWidget::setToolTip);
}

void MainWindow::build()
{
    auto *content = new Content;
    content->setObjectName(QStringLiteral("content"));
    setCentralWidget(content);

    auto *main = column(18);
    main->setContentsMargins(24, 24, 24, 20);
    content->setLayout(main);

    main->addWidget(label(QStringLiteral("Radios"), 26, QFont::Bold), 0, Qt::AlignHCenter);
    main->addWidget(label(QStringLiteral("Make remote FlexRadios discoverable on your local network."), 13, QFont::Normal, true),
        0, Qt::AlignHCenter);

    QHBoxLayout *actions = row();
    m_operationButtons = {
        button(QStringLiteral("Add Radio\u2026"), &m_configuration, &ConfigurationController::addRadio),
        button(QStringLiteral("Import\u2026"), &m_configuration, &ConfigurationController::importConfig),
        button(QStringLiteral("Delete Config"), &m_configuration, &ConfigurationController::deleteConfig),
    };
    for (QPushButton *action : std::as_const(m_operationButtons))
        actions->addWidget(action);
    m_reloadButton = button(QStringLiteral("Reload"), &m_configuration, &ConfigurationController::reload);
    actions->addWidget(m_reloadButton);
    main->addWidget(holding(actions), 0, Qt::AlignHCenter);

    // Radio area: the list on the left, the detail panel on the right.
    QHBoxLayout *radioArea = row();
    radioArea->setSpacing(20);
    radioArea->setAlignment(Qt::AlignTop);

    m_model = new RadioListModel(m_configuration.radios(), m_discovery, this);
    m_radioList = new QListView;
    m_radioList->setObjectName(QStringLiteral("radioList"));
    m_radioList->setModel(m_model);
    m_radioList->setItemDelegate(new RadioRowDelegate(m_radioList));
    m_radioList->setUniformItemSizes(true);
    m_radioList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_radioList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_radioList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_radioList->setFrameShape(QFrame::StyledPanel);
    m_radioList->setFixedWidth(390);
    connect(m_radioList->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MainWindow::showSelectedRadio);
    radioArea->addWidget(m_radioList);

    auto *detail = column(12);
    detail->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_detailTitle = new ElidingLabel(QStringLiteral("Select a radio"));
    m_detailTitle->setObjectName(QStringLiteral("detailTitle"));
    styles::styleLabel(m_detailTitle, 19, QFont::DemiBold);
    detail->addWidget(m_detailTitle);
    const std::pair<QString, const char *> fields[] = {
        { document::key::model, "MODEL" },
        { document::key::ipAddress, "IP ADDRESS" },
        { document::key::serialNumber, "SERIAL NUMBER" },
        { document::key::callsign, "CALLSIGN" },
        { document::key::version, "FIRMWARE" },
    };
    for (const auto &[key, caption] : fields) {
        auto *group = column(3);
        group->addWidget(label(QString::fromLatin1(caption), 10, QFont::DemiBold, true));
        auto *value = new ElidingLabel(QStringLiteral("\u2014"));
        value->setObjectName(QStringLiteral("detail.") + key);
        styles::styleLabel(value, 13);
        value->setSelectable(true);
        group->addWidget(value);
        m_detailValues.insert(key, value);
        if (key == document::key::ipAddress) {
            // Shown only for an address with another port than the radio's own.
            m_portNote = label(QString(), 11, QFont::Normal, true);
            m_portNote->setObjectName(QStringLiteral("detail.portNote"));
            m_portNote->setWordWrap(true);
            m_portNote->hide();
            group->addWidget(m_portNote);
        }
        detail->addLayout(group);
    }
    // Not a member of the entry: what the service says of the radio now.
    auto *discoveryGroup = column(3);
    discoveryGroup->addWidget(label(QStringLiteral("DISCOVERY"), 10, QFont::DemiBold, true));
    m_discoveryValue = new ElidingLabel(QStringLiteral("\u2014"));
    m_discoveryValue->setObjectName(QStringLiteral("detail.discovery"));
    styles::styleLabel(m_discoveryValue, 13);
    m_discoveryValue->setSelectable(true);
    discoveryGroup->addWidget(m_discoveryValue);
    detail->addLayout(discoveryGroup);
    m_includeCheckBox = new QCheckBox(QStringLiteral("Include in discovery"));
    m_includeCheckBox->setObjectName(QStringLiteral("includeInDiscovery"));
    connect(m_includeCheckBox, &QCheckBox::clicked, this, &MainWindow::includeSelectedRadio);
    detail->addWidget(m_includeCheckBox);
    m_removeRadioButton = button(QStringLiteral("Remove Radio"), this, &MainWindow::removeSelectedRadio);
    detail->addWidget(m_removeRadioButton, 0, Qt::AlignLeft);
    QWidget *detailPanel = holding(detail);
    detailPanel->setObjectName(QStringLiteral("detailPanel"));
    detailPanel->setMinimumWidth(300);
    radioArea->addWidget(detailPanel, 1);

    QWidget *radioAreaWidget = holding(radioArea);
    radioAreaWidget->setObjectName(QStringLiteral("radioArea"));
    radioAreaWidget->setMinimumHeight(320);
    main->addWidget(radioAreaWidget, 1);

    main->addWidget(new Separator);

    // Service bar.
    QHBoxLayout *serviceBar = row();
    serviceBar->setSpacing(16);
    QHBoxLayout *serviceGroup = row();
    serviceGroup->setSpacing(12);
    auto *serviceTexts = column(4);
    m_serviceState = label(QStringLiteral("Checking service\u2026"), 13, QFont::DemiBold);
    m_serviceState->setObjectName(QStringLiteral("serviceState"));
    m_serviceStartup = label(QStringLiteral("Checking login startup"), 11, QFont::Normal, true);
    m_serviceStartup->setObjectName(QStringLiteral("serviceStartup"));
    serviceTexts->addWidget(m_serviceState);
    serviceTexts->addWidget(m_serviceStartup);
    serviceGroup->addLayout(serviceTexts);
    m_serviceButton = new ServiceButton(QStringLiteral("Checking\u2026"));
    m_serviceButton->setObjectName(QStringLiteral("serviceButton"));
    m_serviceButton->setAutoDefault(false);
    m_serviceButton->setEnabled(m_service.canToggle()); // off until the first check has told the state
    m_serviceButton->setFixedSize(100, 30);
    connect(m_serviceButton, &QPushButton::clicked, &m_service, &ServiceController::enableService);
    serviceGroup->addWidget(m_serviceButton);
    serviceBar->addLayout(serviceGroup);
    QPushButton *uninstall = button(QStringLiteral("Uninstall"), &m_uninstaller, &Uninstaller::uninstall);
    m_operationButtons.append(uninstall);
    serviceBar->addWidget(uninstall);
    serviceBar->addWidget(button(QStringLiteral("Show Files"), this, &MainWindow::showFolder));
    QWidget *serviceBarWidget = holding(serviceBar);
    serviceBarWidget->setObjectName(QStringLiteral("serviceBar"));
    serviceBarWidget->setFixedHeight(42);
    main->addWidget(serviceBarWidget, 0, Qt::AlignHCenter);

    auto *statusLine = new StatusLine(m_status.text());
    statusLine->setObjectName(QStringLiteral("statusLine"));
    styles::styleLabel(statusLine, 11, QFont::Normal, true);
    statusLine->setAlignment(Qt::AlignCenter);
    m_statusLine = statusLine;
    main->addWidget(m_statusLine);

    // The menu bar sits inside the window except where the system shows it globally.
    const int menuHeight = QMainWindow::menuBar()->isNativeMenuBar() ? 0 : QMainWindow::menuBar()->sizeHint().height();
    resize(initialWidth, initialHeight + menuHeight);
}

// Adding radios comes first in the Radios menu, before what the menu bar already holds there.
void MainWindow::addRadiosMenu()
{
    QMenu *radios = nullptr;
    for (QAction *menu : QMainWindow::menuBar()->actions())
        if (menu->menu() && menu->text() == QStringLiteral("Radios"))
            radios = menu->menu();
    if (!radios)
        radios = QMainWindow::menuBar()->addMenu(QStringLiteral("Radios"));
    QAction *before = radios->actions().value(0);
    const std::pair<QString, void (ConfigurationController::*)()> items[] = {
        { QStringLiteral("Add Radio\u2026"), &ConfigurationController::addRadio },
        { QStringLiteral("Find Radios\u2026"), &ConfigurationController::findRadios },
    };
    for (const auto &[title, slot] : items) {
        auto *action = new QAction(title, radios);
        connect(action, &QAction::triggered, &m_configuration, slot);
        radios->insertAction(before, action);
        m_operationActions.append(action);
    }
}

int MainWindow::selectedRow() const
{
    // The row as the list last saw it selected: the radios change before the list is refreshed,
    // and a row past the new end must still count as the previous selection.
    const QItemSelection selection = m_radioList->selectionModel()->selection();
    return selection.isEmpty() ? -1 : selection.first().top();
}

void MainWindow::selectRow(int row)
{
    m_radioList->selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
}

void MainWindow::showRadios()
{
    const int previous = selectedRow();
    const int count = m_configuration.radioCount();
    m_model->takeRadios(m_configuration.radios());
    if (count > 0)
        selectRow(previous < 0 ? 0 : std::min(previous, count - 1));
    showSelectedRadio();
    m_serviceButton->setToolTip(count == 0 ? QStringLiteral("Add or import a radio before enabling the service.") : QString());
}

void MainWindow::showSelectedRadio()
{
    const int count = m_configuration.radioCount();
    const int row = selectedRow();
    const bool selected = row >= 0 && row < count;
    const platform::JsonObject shown = selected ? m_configuration.radios().at(row) : platform::JsonObject();

    const auto name = document::textMember(shown, document::key::name);
    m_detailTitle->setValue(
        name ? *name : (count > 0 ? QStringLiteral("Select a radio") : QStringLiteral("Add your first radio")));
    for (auto field = m_detailValues.cbegin(); field != m_detailValues.cend(); ++field)
        field.value()->setValue(document::textMember(shown, field.key()).value_or(QStringLiteral("\u2014")));

    const QString note = document::portNote(document::textMember(shown, document::key::ipAddress).value_or(QString()));
    m_portNote->setText(note);
    m_portNote->setVisible(!note.isEmpty());

    const bool editable = selected && !m_gate.isClosed();
    m_includeCheckBox->setEnabled(editable);
    m_removeRadioButton->setEnabled(editable);
    m_includeCheckBox->setChecked(document::isEnabled(shown));
    showDiscovery();
}

void MainWindow::showDiscovery()
{
    m_model->discoveryChanged();
    const int row = selectedRow();
    const bool selected = row >= 0 && row < m_configuration.radioCount();
    const QString text = selected ? m_discovery.discoveryOf(row).text : QString();
    m_discoveryValue->setValue(text.isEmpty() ? QStringLiteral("\u2014") : text);
}

void MainWindow::showServiceState()
{
    const bool running = m_service.isRunning();
    m_serviceButton->setActive(running);
    m_serviceButton->setText(running ? QStringLiteral("Enabled") : QStringLiteral("Enable"));
    m_serviceState->setText(m_service.stateText());
    m_serviceState->setToolTip(m_service.stateToolTip());
    m_serviceStartup->setText(m_service.startupText());
    QPalette palette = m_serviceState->palette();
    palette.setColor(QPalette::WindowText, colourOf(m_service.stateColour(), this->palette()));
    m_serviceState->setPalette(palette);
}

void MainWindow::followGate()
{
    const bool open = !m_gate.isClosed();
    for (QPushButton *action : std::as_const(m_operationButtons))
        action->setEnabled(open);
    for (QAction *action : std::as_const(m_operationActions))
        action->setEnabled(open);
    showSelectedRadio();
}

void MainWindow::includeSelectedRadio(bool included)
{
    m_configuration.setRadioEnabled(selectedRow(), included);
    showSelectedRadio(); // a click that changed nothing has still moved the checkbox: show the radio's state again
}

void MainWindow::removeSelectedRadio()
{
    m_configuration.removeRadio(selectedRow());
}

void MainWindow::changeEvent(QEvent *event)
{
    // The desktop turned light or dark while the window is open: its own colours follow.
    if (event->type() == QEvent::PaletteChange) {
        styles::restyleLabels(this);
        if (m_service.isStateKnown())
            showServiceState();
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::showFolder()
{
    // Nothing is reported when the folder cannot be opened (it may not exist yet).
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_configuration.configPath()).absolutePath()));
}
