#pragma once

#include "platform/Json.h"
#include <QAbstractListModel>
#include <QList>
#include <QStyledItemDelegate>

// The radio list's rows, drawn on demand so that a long list costs nothing up front.
class RadioListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { DetailLineRole = Qt::UserRole + 1 };

    explicit RadioListModel(const QList<platform::JsonObject> &entries, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void reloadData();

    // The row's two lines: the name (or "Radio"), and address · Enabled/Disabled.
    static QString titleLine(const platform::JsonObject &entry);
    static QString detailLine(const platform::JsonObject &entry);

private:
    const QList<platform::JsonObject> &m_entries;
};

class RadioRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
