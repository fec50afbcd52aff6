#pragma once

#include "platform/Json.h"
#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

class DiscoveryController;

// The radio list's rows, drawn on demand so that a long list costs nothing up front.
class RadioListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { DetailLineRole = Qt::UserRole + 1, DotRole };

    RadioListModel(const QList<platform::JsonObject> &entries, const DiscoveryController &discovery, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Takes the list as it is now. The radios it still shares with the rows shown tell what moved:
    // the rows edited are drawn again, one radio fewer or more removes or inserts its row, and
    // anything else resets the list, which lays out every row again (a long list's frame or more).
    void takeRadios(const QList<platform::JsonObject> &radios);
    // The discovery of every row changed: their dots and tips are drawn again.
    void discoveryChanged();

    // The row's two lines: the name (or "Radio"), and address · Enabled/Disabled.
    static QString titleLine(const platform::JsonObject &entry);
    static QString detailLine(const platform::JsonObject &entry);

private:
    QList<platform::JsonObject> m_entries;
    const DiscoveryController &m_discovery;
};

class RadioRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The row's tip is the discovery sentence, shown as the plain text it is.
    bool helpEvent(
        QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option, const QModelIndex &index) override;
};
