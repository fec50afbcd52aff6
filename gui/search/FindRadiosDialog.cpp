#include "gui/search/FindRadiosDialog.h"

#include "core/Adding.h"
#include "core/Document.h"
#include "daemon/AddressRange.h"
#include "gui/dialog/Dialogs.h"
#include "gui/search/RadioSearch.h"
#include "gui/style/Styles.h"
#include "gui/widgets/ElidingLabel.h"
#include "gui/widgets/PlainLabel.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum Column { Name, Model, Serial, Address, Listed, Columns };

QLabel *label(const QString &text, int size, QFont::Weight weight, bool secondary)
{
    auto *result = new PlainLabel;
    result->setText(text);
    result->setWordWrap(true);
    styles::styleLabel(result, size, weight, secondary);
    return result;
}

QString text(const platform::JsonObject &radio, const QString &key)
{
    return document::textMember(radio, key).value_or(QString());
}

QString count(qsizetype n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

} // namespace

FindRadiosDialog::FindRadiosDialog(const QString &executable, const QStringList &suggestedRanges,
    QList<platform::JsonObject> listed, const Dialogs &dialogs, QWidget *parent)
    : QDialog(parent)
    , m_dialogs(dialogs)
    , m_listed(std::move(listed))
    , m_search(new RadioSearch(executable, this))
{
    setObjectName(QStringLiteral("findRadios"));
    setWindowTitle(QStringLiteral("Find Radios"));
    build(suggestedRanges);
    connect(m_search, &RadioSearch::progressed, this, &FindRadiosDialog::showProgress);
    connect(m_search, &RadioSearch::radioFound, this, &FindRadiosDialog::showRadio);
    connect(m_search, &RadioSearch::finished, this, &FindRadiosDialog::showFinished);
    connect(m_search, &RadioSearch::failed, this, &FindRadiosDialog::showFailure);
    // The window's own Quit cannot be reached while this is open.
    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    connect(quit, &QShortcut::activated, this, [this] {
        reject();
        QApplication::quit();
    });
}

void FindRadiosDialog::build(const QStringList &suggestedRanges)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    column->addWidget(label(QStringLiteral("Find Radios"), 15, QFont::DemiBold, false));
    column->addWidget(label(QStringLiteral("The radios that answer in a range of addresses behind your VPN are listed "
                                           "here. Enter the range as 10.8.0.0/24 or 10.8.0.1\u201310.8.0.254, "
                                           "at most 1,024 addresses."),
        12, QFont::Normal, true));

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_rangeField = new QComboBox;
    m_rangeField->setObjectName(QStringLiteral("range"));
    m_rangeField->setEditable(true);
    m_rangeField->setInsertPolicy(QComboBox::NoInsert);
    m_rangeField->addItems(suggestedRanges);
    m_rangeField->lineEdit()->setPlaceholderText(suggestedRanges.isEmpty()
            ? QStringLiteral("Connect your VPN first")
            : QStringLiteral("10.8.0.0/24 or 10.8.0.1\u201310.8.0.254"));
    m_rangeField->lineEdit()->setMaxLength(200); // far more than any range
    if (suggestedRanges.isEmpty())
        m_rangeField->setEditText(QString());
    m_rangeField->setMinimumWidth(300);
    row->addWidget(m_rangeField, 1);
    m_searchButton = new QPushButton(QStringLiteral("Search"));
    m_searchButton->setObjectName(QStringLiteral("search"));
    m_searchButton->setAutoDefault(false);
    connect(m_searchButton, &QPushButton::clicked, this, &FindRadiosDialog::startSearch);
    row->addWidget(m_searchButton);
    column->addLayout(row);

    m_message = new ElidingLabel(QString());
    m_message->setObjectName(QStringLiteral("message"));
    styles::styleLabel(m_message, 12);
    column->addWidget(m_message);

    auto *progressRow = new QHBoxLayout;
    progressRow->setSpacing(8);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    progressRow->addWidget(m_progress, 1);
    m_progressText = label(QString(), 11, QFont::Normal, true);
    m_progressText->setWordWrap(false);
    m_progressText->setObjectName(QStringLiteral("progressText"));
    m_progressText->setMinimumWidth(180);
    progressRow->addWidget(m_progressText);
    column->addLayout(progressRow);
    for (QWidget *part : { static_cast<QWidget *>(m_progress), static_cast<QWidget *>(m_progressText) }) {
        QSizePolicy policy = part->sizePolicy();
        policy.setRetainSizeWhenHidden(true); // the list stays where it is when the search starts
        part->setSizePolicy(policy);
        part->hide(); // until there is something to show
    }

    m_results = new QTreeWidget;
    m_results->setObjectName(QStringLiteral("results"));
    m_results->setColumnCount(Columns);
    m_results->setHeaderLabels({ QStringLiteral("Name"), QStringLiteral("Model"), QStringLiteral("Serial Number"),
        QStringLiteral("Address"), QString() });
    m_results->setRootIsDecorated(false);
    m_results->setUniformRowHeights(true);
    m_results->setSelectionMode(QAbstractItemView::NoSelection);
    m_results->header()->setStretchLastSection(true);
    m_results->setColumnWidth(Name, 150);
    m_results->setColumnWidth(Model, 100);
    m_results->setColumnWidth(Serial, 150);
    m_results->setColumnWidth(Address, 110);
    m_results->setMinimumHeight(180);
    connect(m_results, &QTreeWidget::itemChanged, this, &FindRadiosDialog::followChecks);
    column->addWidget(m_results, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &FindRadiosDialog::reject);
    buttons->addWidget(cancel);
    m_addButton = new QPushButton(QStringLiteral("Add"));
    m_addButton->setObjectName(QStringLiteral("add"));
    m_addButton->setAutoDefault(false);
    m_addButton->setEnabled(false);
    connect(m_addButton, &QPushButton::clicked, this, &FindRadiosDialog::accept);
    buttons->addWidget(m_addButton);
    column->addLayout(buttons);

    // Return in the field searches; it never adds what the user has not looked at.
    connect(m_rangeField->lineEdit(), &QLineEdit::returnPressed, this, &FindRadiosDialog::startSearch);
    resize(680, 460);
    m_rangeField->setFocus();
}

void FindRadiosDialog::startSearch()
{
    if (m_search->isRunning())
        return;
    const QString typed = m_rangeField->currentText().trimmed();
    auto parsed = agent::parseScanRange(typed);
    bool allowPublic = false;
    if (const auto *problem = std::get_if<agent::RangeProblem>(&parsed)) {
        if (problem->kind != agent::RangeProblem::Kind::Public) {
            showMessage(problem->message); // nothing is sent
            return;
        }
        if (!m_dialogs.ask(problem->message, {}, QStringLiteral("Search this range anyway?"), true)) {
            showMessage(problem->message);
            return;
        }
        allowPublic = true;
        parsed = agent::parseScanRange(typed, agent::PublicRanges::Allow);
        if (std::holds_alternative<agent::RangeProblem>(parsed))
            return;
    }
    m_range = typed;
    m_found.clear();
    m_results->clear();
    m_addButton->setEnabled(false);
    const int total = int(std::get<agent::AddressRange>(parsed).count());
    showProgress(0, total);
    m_progress->show();
    m_progressText->show();
    showMessage(QStringLiteral("Searching ") + m_range + QStringLiteral("\u2026"));
    setSearching(true);
    m_search->start(m_range, allowPublic);
}

void FindRadiosDialog::reject()
{
    m_search->cancel(); // at once: nothing waits for a job nobody reads
    QDialog::reject();
}

void FindRadiosDialog::showProgress(int tried, int total)
{
    m_progress->setRange(0, std::max(total, 1));
    m_progress->setValue(std::clamp(tried, 0, std::max(total, 1)));
    m_progressText->setText(QStringLiteral("Tried %1 of %2").arg(tried).arg(count(total, "address", "addresses")));
}

void FindRadiosDialog::showRadio(const platform::JsonObject &radio)
{
    m_found.append(radio);
    const bool listed = adding::listed(m_listed, radio);
    auto *item = new QTreeWidgetItem;
    item->setText(Name, text(radio, document::key::name));
    item->setText(Model, text(radio, document::key::model));
    item->setText(Serial, text(radio, document::key::serialNumber));
    item->setText(Address, text(radio, document::key::ipAddress));
    item->setData(Name, Qt::UserRole, int(m_found.size() - 1));
    for (int column = 0; column < Listed; ++column) // the radio's words, never taken for markup
        item->setToolTip(column, Qt::convertFromPlainText(item->text(column), Qt::WhiteSpaceNoWrap));
    if (listed) {
        item->setText(Listed, QStringLiteral("Already in the list"));
        item->setFlags(Qt::ItemNeverHasChildren); // shown, not chosen
        item->setCheckState(Name, Qt::Unchecked);
    } else {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren);
        item->setCheckState(Name, Qt::Checked);
    }
    const QSignalBlocker quiet(m_results);
    m_results->addTopLevelItem(item);
    followChecks();
}

void FindRadiosDialog::showFinished()
{
    setSearching(false);
    if (m_found.isEmpty()) {
        showMessage(QStringLiteral("No radio answered in ") + m_range + QStringLiteral(". Is the VPN connected?"));
        return;
    }
    showMessage(QStringLiteral("Found %1 in %2.").arg(count(m_found.size(), "radio", "radios"), m_range));
}

void FindRadiosDialog::showFailure(const QString &message)
{
    setSearching(false);
    showMessage(message);
}

void FindRadiosDialog::showMessage(const QString &message)
{
    m_message->setValue(message.simplified()); // one line, whatever the job said
}

void FindRadiosDialog::followChecks()
{
    m_addButton->setEnabled(!chosenRadios().isEmpty());
}

void FindRadiosDialog::setSearching(bool searching)
{
    m_searchButton->setEnabled(!searching);
    m_rangeField->setEnabled(!searching);
    if (!searching)
        m_rangeField->setFocus();
}

QList<platform::JsonObject> FindRadiosDialog::chosenRadios() const
{
    QList<platform::JsonObject> chosen;
    for (int row = 0; row < m_results->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = m_results->topLevelItem(row);
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState(Name) == Qt::Checked)
            chosen.append(m_found.value(item->data(Name, Qt::UserRole).toInt()));
    }
    return chosen;
}
