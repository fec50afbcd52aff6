#include "gui/RadioList.h"

#include "core/Document.h"
#include "gui/DiscoveryController.h"
#include "gui/style/Styles.h"
#include "gui/widgets/PlainToolTip.h"
#include "platform/Json.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {
constexpr int rowHeight = 66;
constexpr int insetX = 8; // the row's own edge insets
constexpr int insetTop = 10;
constexpr int lineSpacing = 5;
constexpr int selectionInset = 4; // the inset table style keeps the selection off the edges
constexpr int dotSize = 8;
constexpr int dotGap = 8; // between the text and the dot

QColor dotColour(discovery::Dot dot, const QPalette &palette)
{
    switch (dot) {
    case discovery::Dot::Green:
        return styles::successColour(palette);
    case discovery::Dot::Red:
        return styles::failureColour(palette);
    case discovery::Dot::Grey:
        break;
    }
    return styles::secondaryTextColour(palette);
}
} // namespace

RadioListModel::RadioListModel(const QList<platform::JsonObject> &entries, const DiscoveryController &discovery, QObject *parent)
    : QAbstractListModel(parent)
    , m_entries(entries)
    , m_discovery(discovery)
{
}

int RadioListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant RadioListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const platform::JsonObject &entry = m_entries.at(index.row());
    if (role == Qt::DisplayRole)
        return titleLine(entry);
    if (role == DetailLineRole)
        return detailLine(entry);
    if (role == Qt::ToolTipRole)
        return m_discovery.discoveryOf(index.row()).text;
    if (role == DotRole)
        return int(m_discovery.discoveryOf(index.row()).dot);
    return {};
}

namespace {

// How many rows from the top two lists share, entry by entry.
qsizetype sharedHead(const QList<platform::JsonObject> &a, const QList<platform::JsonObject> &b)
{
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype row = 0;
    while (row < common && a.at(row).isSharedWith(b.at(row)))
        ++row;
    return row;
}

// Whether `longer` is `shorter` with one entry more at `row`.
bool oneMoreAt(const QList<platform::JsonObject> &longer, const QList<platform::JsonObject> &shorter, qsizetype row)
{
    if (longer.size() != shorter.size() + 1)
        return false;
    for (qsizetype i = row; i < shorter.size(); ++i)
        if (!shorter.at(i).isSharedWith(longer.at(i + 1)))
            return false;
    return true;
}

} // namespace

void RadioListModel::takeRadios(const QList<platform::JsonObject> &radios)
{
    const qsizetype row = sharedHead(m_entries, radios);
    if (radios.size() == m_entries.size()) {
        qsizetype last = radios.size() - 1;
        while (last >= row && m_entries.at(last).isSharedWith(radios.at(last)))
            --last;
        m_entries = radios;
        if (row <= last)
            emit dataChanged(index(int(row)), index(int(last)));
    } else if (oneMoreAt(m_entries, radios, row)) {
        beginRemoveRows({}, int(row), int(row));
        m_entries = radios;
        endRemoveRows();
    } else if (oneMoreAt(radios, m_entries, row)) {
        beginInsertRows({}, int(row), int(row));
        m_entries = radios;
        endInsertRows();
    } else {
        beginResetModel();
        m_entries = radios;
        endResetModel();
    }
}

void RadioListModel::discoveryChanged()
{
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(int(m_entries.size()) - 1), { Qt::ToolTipRole, DotRole });
}

QString RadioListModel::titleLine(const platform::JsonObject &entry)
{
    return document::textMember(entry, document::key::name).value_or(QStringLiteral("Radio"));
}

QString RadioListModel::detailLine(const platform::JsonObject &entry)
{
    const QString address = document::textMember(entry, document::key::ipAddress).value_or(QString());
    const QString state = document::isEnabled(entry) ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
    return address + QStringLiteral("  \u00B7  ") + state;
}

void RadioRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect cell = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    // As the inset table style does: the accent colour while the list has the focus, grey otherwise.
    const bool emphasized = selected && option.widget && option.widget->hasFocus() && (option.state & QStyle::State_Active);
    if (selected) {
        QPainterPath path;
        path.addRoundedRect(QRectF(cell.adjusted(selectionInset, 2, -selectionInset, -2)), 6, 6);
        painter->fillPath(
            path, emphasized ? styles::selectionColour(option.palette) : styles::inactiveSelectionColour(option.palette));
    }

    const QFont titleFont = styles::systemFont(14, QFont::DemiBold);
    const QFont detailFont = styles::systemFont(12);
    const QFontMetrics titleMetrics(titleFont);
    const int textWidth = cell.width() - 2 * (insetX + selectionInset) - dotSize - dotGap;
    QRect line(cell.left() + insetX + selectionInset, cell.top() + insetTop, textWidth, titleMetrics.height());

    painter->setFont(titleFont);
    painter->setPen(emphasized ? styles::selectedTextColour(option.palette) : styles::textColour(option.palette));
    painter->drawText(
        line, Qt::AlignLeft | Qt::AlignVCenter, titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, textWidth));

    const QFontMetrics detailMetrics(detailFont);
    line.moveTop(line.bottom() + 1 + lineSpacing);
    line.setHeight(detailMetrics.height());
    painter->setFont(detailFont);
    painter->setPen(
        emphasized ? styles::selectedSecondaryTextColour(option.palette) : styles::secondaryTextColour(option.palette));
    const QString detail = index.data(RadioListModel::DetailLineRole).toString();
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, detailMetrics.elidedText(detail, Qt::ElideRight, textWidth));

    // The discovery dot at the row's right edge, centred on the row.
    const QRectF dot(
        cell.right() + 1 - insetX - selectionInset - dotSize, cell.center().y() + 0.5 - dotSize / 2.0, dotSize, dotSize);
    painter->setPen(Qt::NoPen);
    painter->setBrush(dotColour(discovery::Dot(index.data(RadioListModel::DotRole).toInt()), option.palette));
    painter->drawEllipse(dot);
    painter->restore();
}

bool RadioRowDelegate::helpEvent(
    QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!view || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    return showPlainToolTip(view->viewport(), event, index.data(Qt::ToolTipRole).toString());
}

QSize RadioRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), rowHeight);
}
