#include "gui/AppDelegate.h"

#include "core/Document.h"
#include "gui/RadioList.h"
#include "gui/style/Styles.h"
#include "gui/widgets/ElidingLabel.h"
#include "gui/widgets/Separator.h"
#include "gui/widgets/ServiceButton.h"
#include "gui/widgets/StatusLine.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QVBoxLayout *column(int spacing)
{
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The window's content: 880 x 580 at least, and never less than its controls need, so that a
// squeezed window cannot make them overlap (as a window laid out by constraints stops shrinking).
class Content : public QWidget {
public:
    QSize minimumSizeHint() const override { return QWidget::minimumSizeHint().expandedTo(QSize(880, 580)); }
};

QWidget *holding(QLayout *layout)
{
    auto *widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}

} // namespace

void AppDelegate::buildWindow()
{
    window = new QMainWindow;
    window->setWindowTitle(QStringLiteral("TarnwickPro"));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (m_menuBar)
        window->setMenuBar(m_menuBar);
    auto *content = new Content;
    content->setObjectName(QStringLiteral("content"));
    window->setCentralWidget(content);

    auto *main = column(18);
    main->setContentsMargins(24, 24, 24, 20);
    content->setLayout(main);

    main->addWidget(label(QStringLiteral("Radios"), 26, QFont::Bold), 0, Qt::AlignHCenter);
    main->addWidget(label(QStringLiteral("Make remote FlexRadios discoverable on your local network."), 13, QFont::Normal, true),
        0, Qt::AlignHCenter);

    QHBoxLayout *actions = row();
    actions->addWidget(button(QStringLiteral("Add Radio\u2026"), &AppDelegate::addRadio));
    actions->addWidget(button(QStringLiteral("Import\u2026"), &AppDelegate::importConfig));
    actions->addWidget(button(QStringLiteral("Delete Config"), &AppDelegate::newConfig));
    actions->addWidget(button(QStringLiteral("Reload"), &AppDelegate::reload));
    main->addWidget(holding(actions), 0, Qt::AlignHCenter);

    // Radio area: the list on the left, the detail panel on the right.
    QHBoxLayout *radioArea = row();
    radioArea->setSpacing(20);
    radioArea->setAlignment(Qt::AlignTop);

    m_model = new RadioListModel(entries, this);
    table = new QListView;
    table->setObjectName(QStringLiteral("radioList"));
    table->setModel(m_model);
    table->setItemDelegate(new RadioRowDelegate(table));
    table->setUniformItemSizes(true);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setFrameShape(QFrame::StyledPanel);
    table->setFixedWidth(390);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &AppDelegate::tableViewSelectionDidChange);
    radioArea->addWidget(table);

    auto *detail = column(12);
    detail->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    detailTitle = new ElidingLabel(QStringLiteral("Select a radio"));
    styles::styleLabel(detailTitle, 19, QFont::DemiBold);
    detail->addWidget(detailTitle);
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
        styles::styleLabel(value, 13);
        value->setSelectable(true);
        group->addWidget(value);
        values.insert(key, value);
        detail->addLayout(group);
    }
    enabledButton = new QCheckBox(QStringLiteral("Include in discovery"));
    connect(enabledButton, &QCheckBox::clicked, this, &AppDelegate::toggleRadio);
    detail->addWidget(enabledButton);
    removeButton = button(QStringLiteral("Remove Radio"), &AppDelegate::removeRadio);
    detail->addWidget(removeButton, 0, Qt::AlignLeft);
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
    serviceState = label(QStringLiteral("Checking service\u2026"), 13, QFont::DemiBold);
    serviceStartup = label(QStringLiteral("Checking login startup"), 11, QFont::Normal, true);
    serviceTexts->addWidget(serviceState);
    serviceTexts->addWidget(serviceStartup);
    serviceGroup->addLayout(serviceTexts);
    enableButton = new ServiceButton(QStringLiteral("Checking\u2026"));
    enableButton->setAutoDefault(false);
    enableButton->setEnabled(false);
    enableButton->setFixedSize(100, 30);
    connect(enableButton, &QPushButton::clicked, this, &AppDelegate::enableService);
    serviceGroup->addWidget(enableButton);
    serviceBar->addLayout(serviceGroup);
    serviceBar->addWidget(button(QStringLiteral("Uninstall"), &AppDelegate::removeService));
    serviceBar->addWidget(button(QStringLiteral("Show Files"), &AppDelegate::showFolder));
    QWidget *serviceBarWidget = holding(serviceBar);
    serviceBarWidget->setObjectName(QStringLiteral("serviceBar"));
    serviceBarWidget->setFixedHeight(42);
    main->addWidget(serviceBarWidget, 0, Qt::AlignHCenter);

    auto *statusLine = new StatusLine(QStringLiteral("Ready"));
    styles::styleLabel(statusLine, 11, QFont::Normal, true);
    statusLine->setAlignment(Qt::AlignCenter);
    status = statusLine;
    main->addWidget(status);

    // The menu bar sits inside the window except where the system shows it globally.
    const int menuHeight = window->menuBar()->isNativeMenuBar() ? 0 : window->menuBar()->sizeHint().height();
    window->resize(960, 620 + menuHeight);
}
